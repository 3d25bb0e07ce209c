/*
 * Keeps every row of one table in memory with its SQLite rowid and one current position, and
 * writes edits back one row at a time. setValue copies the row into saved_ before its first change
 * and sets modified_; moveTo and append call save first, so a pending edit is stored before
 * another row becomes current, while cancel restores saved_ or drops a never-stored row. load,
 * save and column all read the database's column list for the table, in the same order.
 */
#include "reporting/DeclarantRows.h"
#include "core/db/Database.h"
#include <QStringList>

DeclarantRows::DeclarantRows(QString table) : table_(std::move(table)) {}

int DeclarantRows::column(const QString& field) const { return db::Database::instance().columns(table_).indexOf(field); }

void DeclarantRows::load()
{
    rows_.clear();
    modified_ = false;
    const db::Columns& cols = db::Database::instance().columns(table_);
    // rowid is selected first, so column i of the table is read from query index i + 1.
    QSqlQuery q = db::Database::instance().exec(QStringLiteral("SELECT rowid, * FROM \"%1\" ORDER BY rowid").arg(table_));
    while (db::nextRow(q)) {
        Row r;
        r.rowid = q.value(0).toLongLong();
        r.values.resize(cols.count());
        for (int i = 0; i < cols.count(); ++i)
            r.values[i] = q.value(i + 1);
        rows_.append(r);
    }
    pos_ = rows_.isEmpty() ? -1 : 0;
}

void DeclarantRows::moveTo(int row)
{
    // Out-of-range targets and the current row are ignored, so prior() on the first row and next()
    // on the last neither move nor save.
    if (rows_.isEmpty() || row < 0 || row >= rows_.size() || row == pos_)
        return;
    save();
    pos_ = row;
}

QVariant DeclarantRows::valueAt(int row, const QString& field) const
{
    const int c = column(field);
    if (row < 0 || row >= rows_.size() || c < 0)
        return {};
    return rows_[row].values.value(c);
}

QVariant DeclarantRows::value(const QString& field) const { return valueAt(pos_, field); }

void DeclarantRows::setValue(const QString& field, const QVariant& v)
{
    const int c = column(field);
    if (c < 0)
        return;
    // With no current row, the first edit creates a new, unstored row.
    if (pos_ < 0)
        append();
    Row& r = rows_[pos_];
    if (r.values.value(c) == v)
        return;
    // Only the first change after a save records the prior row, so cancel returns to the stored
    // values, not to the state before the latest change.
    if (!modified_)
        saved_ = r;
    r.values[c] = v;
    modified_ = true;
}

void DeclarantRows::append()
{
    save();
    Row r;
    r.values.resize(db::Database::instance().columns(table_).count());
    rows_.append(r);
    pos_ = int(rows_.size()) - 1;
    // saved_ is the unstored empty row, so cancel before save removes it again.
    saved_ = r;
    modified_ = true;
}

void DeclarantRows::remove()
{
    if (pos_ < 0)
        return;
    const Row r = rows_[pos_];
    if (r.rowid >= 0)
        db::Database::instance().exec(QStringLiteral("DELETE FROM \"%1\" WHERE rowid = ?").arg(table_), {r.rowid});
    rows_.remove(pos_);
    modified_ = false;
    // The index stays, now holding the following row, or falls back to the last row; e.g. removing
    // index 2 of 3 rows leaves pos 1.
    pos_ = rows_.isEmpty() ? -1 : qMin(pos_, int(rows_.size()) - 1);
}

void DeclarantRows::save()
{
    if (!modified_ || pos_ < 0)
        return;
    Row& r = rows_[pos_];
    const db::Columns& cols = db::Database::instance().columns(table_);
    QStringList names, marks;
    QVariantList params;
    for (int i = 0; i < cols.count(); ++i) {
        names << QLatin1Char('"') + cols.at(i).name + QLatin1Char('"');
        marks << QStringLiteral("?");
        params << r.values.value(i);
    }
    auto& d = db::Database::instance();
    db::Transaction tx;
    if (r.rowid < 0) {
        d.exec(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table_, names.join(u','), marks.join(u',')), params);
        // The new rowid is read inside the same transaction; later saves of this row then update
        // it instead of inserting again.
        r.rowid = d.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    } else {
        QStringList sets;
        for (const QString& n : names)
            sets << n + QStringLiteral(" = ?");
        params << r.rowid;
        d.exec(QStringLiteral("UPDATE \"%1\" SET %2 WHERE rowid = ?").arg(table_, sets.join(u',')), params);
    }
    tx.commit();
    modified_ = false;
}

void DeclarantRows::cancel()
{
    if (!modified_ || pos_ < 0)
        return;
    // A row appended and never stored is removed; otherwise its values from before the edit come
    // back.
    if (saved_.rowid < 0 && rows_[pos_].rowid < 0) {
        rows_.remove(pos_);
        pos_ = rows_.isEmpty() ? -1 : qMin(pos_, int(rows_.size()) - 1);
    } else {
        rows_[pos_] = saved_;
    }
    modified_ = false;
}
