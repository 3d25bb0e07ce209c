#pragma once
#include "core/db/Dataset.h"
#include "core/models/FigureRole.h"
#include <QAbstractTableModel>
#include <QSet>
#include <exception>
#include <functional>

namespace db {

// One column of a grid over a dataset: a field, or a value computed from the row.
struct GridColumn {
    QString field;                                    // source field (also the sort key)
    QString title;                                    // header text
    int width = 0;                                    // characters; 0 = view decides
    std::function<QVariant(const Record&)> compute{}; // optional: derived value
    std::function<QString(const QVariant&)> format{}; // optional: display text
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool figure = false; // shown whole or as "###" (FigureRole), never cut
};

// Shows a dataset in a QTableView. data() never reads the database: rows not yet read
// are fetched in one go right after the view has asked for them.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DatasetModel(Dataset* dataset, QList<GridColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Dataset* dataset() const { return dataset_; }
    const QList<GridColumn>& gridColumns() const { return columns_; }
    void setGridColumns(QList<GridColumn> columns);
    // Text shown in a cell, for tests and for printing what the grid shows.
    QString displayText(int row, int column) const;

signals:
    // Rows asked for by the view could not be read; they stay empty until the dataset is read
    // again. The window showing the grid tells the user (showReadErrors of core/ui/GridRows.h).
    void readFailed(const std::exception_ptr& error);

private:
    static QVariant shown(const GridColumn& c, const QVariant& v);
    QVariant fieldValue(int column, const Record& r) const;
    void fetchPending();
    int editedRow() const;

    Dataset* dataset_;
    QList<GridColumn> columns_;
    mutable QSet<int> pending_;
    // Where each grid column's field stands in the rows' column list, found once per list:
    // a lookup by name for every painted cell took a tenth of a repaint.
    mutable ColumnsPtr indexedColumns_;
    mutable QVector<int> fieldIndex_;
    int shownRows_ = 0; // the row count of the last reset
    mutable bool fetchScheduled_ = false;
    bool readFailed_ = false; // the last read failed; no new attempt until the next reset
};

} // namespace db
