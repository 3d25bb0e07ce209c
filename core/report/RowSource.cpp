/*
 * Implements three row cursors for reports: over a dataset's rows or only its current row, over
 * maps held in memory, and over a live SQL query. Each keeps a row position that first() resets
 * and next() advances, and gives null field values once past the last row.
 */
#include "core/report/RowSource.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include <QSqlRecord>

namespace report {

DatasetRowSource::DatasetRowSource(const db::Dataset& dataset, QList<ComputedField> computed, Rows rows)
    : dataset_(dataset), computed_(std::move(computed)), rows_(rows)
{
}

void DatasetRowSource::first() { row_ = 0; }
void DatasetRowSource::next() { ++row_; }

bool DatasetRowSource::eof() const
{
    // Only the dataset's current row is offered: eof comes after the first next(), or at once when
    // the dataset is empty.
    if (rows_ == Rows::CurrentOnly)
        return row_ > 0 || dataset_.isEmpty();
    return row_ >= dataset_.recordCount();
}

const db::FieldReader* DatasetRowSource::reader() const
{
    if (eof())
        return nullptr;
    // The dataset itself reads its current row, so its own position is left alone.
    if (rows_ == Rows::CurrentOnly)
        return &dataset_;
    return dataset_.recordAt(row_);
}

bool DatasetRowSource::hasField(const QString& name) const
{
    if (dataset_.columns().indexOf(name) >= 0)
        return true;
    for (const ComputedField& c : computed_)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVariant DatasetRowSource::field(const QString& name) const
{
    const db::FieldReader* r = reader();
    if (!r)
        return {};
    // Computed fields are searched before the dataset's columns, so one named like a column takes
    // its place.
    for (const ComputedField& c : computed_)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return c.compute(*r);
    return r->value(name);
}

MapRowSource::MapRowSource(QList<QVariantMap> rows, const QStringList& fields) : rows_(std::move(rows)), declared_(fields)
{
    index();
}

void MapRowSource::setRows(QList<QVariantMap> rows)
{
    rows_ = std::move(rows);
    row_ = 0;
    index();
}

void MapRowSource::index()
{
    keys_.clear();
    for (const QString& f : declared_)
        keys_.insert(f.toCaseFolded(), f);
    // Only the first row's keys are indexed, after the declared ones, so for the same folded name
    // the row's spelling replaces the declared one.
    if (!rows_.isEmpty())
        for (auto it = rows_.first().cbegin(); it != rows_.first().cend(); ++it)
            keys_.insert(it.key().toCaseFolded(), it.key());
}

void MapRowSource::first()
{
    // The reload runs on every first(), for example once for each master row.
    if (reload_)
        setRows(reload_());
    row_ = 0;
}

void MapRowSource::next() { ++row_; }

bool MapRowSource::hasField(const QString& name) const { return keys_.contains(name.toCaseFolded()); }

QVariant MapRowSource::field(const QString& name) const
{
    if (eof())
        return {};
    const auto key = keys_.constFind(name.toCaseFolded());
    return key == keys_.cend() ? QVariant() : rows_[row_].value(*key);
}

QueryRowSource::QueryRowSource(const QString& sql, const QVariantList& params) : sql_(sql), params_(params)
{
    query_ = db::Database::instance().exec(sql_, params_);
    // The columns are read before the first row: a statement without rows has them too.
    const QSqlRecord columns = query_.record();
    columns_ = columns.count();
    for (int i = 0; i < columns_; ++i)
        index_.insert(columns.fieldName(i).toCaseFolded(), i);
    eof_ = !db::nextRow(query_);
}

void QueryRowSource::first()
{
    // Still on the first row of the statement's run, so nothing is run again; a source no band
    // walks costs one query.
    if (!moved_)
        return;
    query_ = db::Database::instance().exec(sql_, params_);
    eof_ = !db::nextRow(query_);
    moved_ = false;
}

void QueryRowSource::next()
{
    // At the end nothing is read and moved_ keeps its value, so a statement that gave no rows
    // never runs again.
    if (eof_)
        return;
    eof_ = !db::nextRow(query_);
    moved_ = true;
}

QVariant QueryRowSource::field(const QString& name) const
{
    const auto i = index_.constFind(name.toCaseFolded());
    return i == index_.cend() ? QVariant() : fieldAt(*i);
}

} // namespace report
