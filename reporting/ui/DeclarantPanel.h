#pragma once
#include <QObject>
#include <QList>
#include <QPair>
#include <QString>

class DeclarantRows;
class QGroupBox;
class QLineEdit;
class QListWidget;

// The edit fields of one declarant table's current row inside a group box, with an optional
// record navigator and a list of one column's values: typing writes the row, moving to
// another row stores it first.
class DeclarantPanel : public QObject {
    Q_OBJECT
public:
    struct Field {
        QString label;
        QString column;
    };
    DeclarantPanel(QGroupBox* box, DeclarantRows* rows, const QList<Field>& fields, bool navigator,
                   const QString& listColumn = {}, const QString& listTitle = {});

    void load(); // shows the current row
    QLineEdit* edit(const QString& column) const;
    DeclarantRows* rows() const { return rows_; }

    // Navigator
    void first();
    void prior();
    void next();
    void last();
    void insert();
    void remove();
    void post();
    void cancel();

private:
    void fillList();
    DeclarantRows* rows_;
    QList<QPair<QString, QLineEdit*>> edits_;
    QListWidget* list_ = nullptr;
    QString listColumn_;
    bool loading_ = false;
};
