#pragma once
#include "invoicing/ItemWorkFile.h"
#include <QAbstractTableModel>
#include <QHash>
#include <functional>

// The item dialog's grid over the work rows. Columns by index, as the key handling
// addresses them: 0 "Ssz", 1 "Cikk kiv.", 2 "Megnevezése", 3 "AFA", 4 "0 é." (always
// empty), 5 ">", 6 "TEAOR", 7 "Eladott.me.", 8 "M.e.", 9 "Eladási ár", 10 "Nettó értéke".
class WorkItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Ssz, Cikk, Nev, Afa, Afa0, Ugrato, Teaor, Mennyiseg, Megyseg, Ar, Ertek, ColumnCount };

    explicit WorkItemsModel(QVector<WorkItem>* rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void reload();
    void rowChanged(int row);
    // A grid that only shows the lines (the storno dialog's), with its own column titles.
    void setReadOnly(bool on) { readOnly_ = on; }
    void setTitle(int column, const QString& title) { titles_.insert(column, title); }
    static bool parseNumber(const QString& text, double* out);
    // The check of the lines' amounts after a price, quantity or VAT rate is typed: the
    // message when they would be too large, else empty. A forint invoice's by default.
    void setAmountCheck(std::function<QString(const QVector<WorkItem>&)> check) { amountCheck_ = std::move(check); }

signals:
    void edited(int row, int column);
    // A typed value was not taken; the text says why. The model shows nothing itself: a
    // message box opened while the view is committing its cell editor would run a nested
    // event loop inside the view's editor handling, which then works on a closed editor.
    void refused(const QString& text);

private:
    // A price, quantity or VAT rate typed: taken, or refused with its message.
    bool setNumber(const QModelIndex& index, const QString& text);

    QVector<WorkItem>* rows_;
    bool readOnly_ = false;
    QHash<int, QString> titles_;
    std::function<QString(const QVector<WorkItem>&)> amountCheck_;
};
