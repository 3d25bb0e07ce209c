#include "core/models/DatasetModel.h"
#include "core/routines/NumberText.h"
#include <QTimer>

namespace db {

DatasetModel::DatasetModel(Dataset* dataset, QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset), columns_(std::move(columns)), shownRows_(dataset->recordCount())
{
    connect(dataset_, &Dataset::reset, this, [this] {
        pending_.clear();
        readFailed_ = false;
        const int rows = dataset_->recordCount();
        if (rows > 0 && rows == shownRows_ && columnCount() > 0) {
            // As many rows as before (a re-read of an unchanged table): the rows are shown
            // again; a reset would make each grid rebuild a section per row.
            emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
            return;
        }
        beginResetModel();
        shownRows_ = rows;
        endResetModel();
    });
    connect(dataset_, &Dataset::currentChanged, this, [this] {
        const int row = editedRow();
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int DatasetModel::editedRow() const
{
    // The record being edited may stand elsewhere than the current row (a dialog edits
    // its own record) or be hidden by the filter.
    const int pos = dataset_->pos();
    if (dataset_->state() != Dataset::State::Edit)
        return pos;
    const qint64 id = dataset_->currentId();
    return dataset_->peekId(pos) == id ? pos : dataset_->rowOf(id);
}

void DatasetModel::setGridColumns(QList<GridColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    indexedColumns_.reset();
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : dataset_->recordCount(); }

int DatasetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const GridColumn& c = columns_[index.column()];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.alignment);
    if (role == FigureRole)
        return c.figure;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // The row being edited shows its edit buffer.
    Record editing;
    const Record* r = nullptr;
    if (dataset_->state() == Dataset::State::Edit && dataset_->peekId(index.row()) == dataset_->currentId()) {
        editing = dataset_->currentRecord();
        r = &editing;
    } else {
        r = dataset_->peek(index.row());
    }
    if (!r) {
        if (readFailed_)
            return {};
        pending_.insert(index.row());
        if (!fetchScheduled_) {
            fetchScheduled_ = true;
            QTimer::singleShot(0, const_cast<DatasetModel*>(this), &DatasetModel::fetchPending);
        }
        return {};
    }
    QVariant v = c.compute ? c.compute(*r) : fieldValue(index.column(), *r);
    if (role == Qt::EditRole)
        return v;
    return shown(c, v);
}

// A column without a format of its own shows a fractional number with the decimal comma,
// whatever the locale.
QVariant DatasetModel::shown(const GridColumn& c, const QVariant& v)
{
    if (c.format)
        return c.format(v);
    if (v.typeId() == QMetaType::Double && !v.isNull())
        return numbertext::plain(v.toDouble());
    return v;
}

QString DatasetModel::displayText(int row, int column) const
{
    const Record* r = dataset_->recordAt(row);
    if (!r || column < 0 || column >= columns_.size())
        return {};
    const GridColumn& c = columns_[column];
    const QVariant v = c.compute ? c.compute(*r) : fieldValue(column, *r);
    return shown(c, v).toString();
}

QVariant DatasetModel::fieldValue(int column, const Record& r) const
{
    if (r.sharedColumns() != indexedColumns_ || fieldIndex_.size() != columns_.size()) {
        indexedColumns_ = r.sharedColumns();
        fieldIndex_.resize(columns_.size());
        for (int i = 0; i < columns_.size(); ++i)
            fieldIndex_[i] = indexedColumns_ ? indexedColumns_->indexOf(columns_[i].field) : -1;
    }
    const int i = fieldIndex_[column];
    return i >= 0 ? r.at(i) : r.value(columns_[column].field);
}

void DatasetModel::fetchPending()
{
    fetchScheduled_ = false;
    if (pending_.isEmpty())
        return;
    int lo = INT_MAX, hi = -1;
    for (int r : std::as_const(pending_)) {
        lo = qMin(lo, r);
        hi = qMax(hi, r);
    }
    pending_.clear();
    // Runs from the event loop, where no command catches: a failed read goes to the window
    // once, and the rows stay empty until the dataset is read again.
    try {
        dataset_->prefetch(lo, hi + 50);
    } catch (...) {
        readFailed_ = true;
        emit readFailed(std::current_exception());
        return;
    }
    hi = qMin(hi + 50, rowCount() - 1);
    if (hi >= lo && columnCount() > 0)
        emit dataChanged(index(lo, 0), index(hi, columnCount() - 1));
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return {};
    return columns_[section].title;
}

} // namespace db
