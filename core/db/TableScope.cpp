/*
 * Builds the SQL pieces a dataset runs over one table. The column list is cached and read again
 * whenever the database's schema generation changes. Names are checked and quoted against that
 * list, and the order always ends with id, so rows with equal keys still come in one fixed order.
 */
#include "core/db/TableScope.h"
#include "core/db/DbError.h"

namespace db {

ColumnsPtr TableScope::sharedColumns() const
{
    auto& database = Database::instance();
    // A null cache or a changed generation forces a new read; otherwise every call shares the one
    // cached list.
    if (!columns_ || columnsGeneration_ != database.schemaGeneration()) {
        columns_ = database.columnsOf(table_);
        columnsGeneration_ = database.schemaGeneration();
    }
    return columns_;
}

int TableScope::column(const QString& field) const
{
    const int i = columns().indexOf(field);
    if (i < 0)
        throw DbError(QStringLiteral("Ismeretlen mező: %1.%2").arg(table_, field));
    return i;
}

void TableScope::checkOrder(const QStringList& cols) const
{
    for (const QString& c : cols)
        column(c.startsWith(QLatin1Char('-')) ? c.mid(1) : c);
}

QString TableScope::orderSql(bool reversed) const
{
    QStringList parts;
    // Reversed swaps the two suffixes: order ["NEV", "-DATUM"] gives "NEV" DESC, "DATUM", id DESC
    // instead of "NEV", "DATUM" DESC, id.
    const QString asc = reversed ? QStringLiteral(" DESC") : QString();
    const QString desc = reversed ? QString() : QStringLiteral(" DESC");
    for (const QString& c : order_) {
        if (c.startsWith(QLatin1Char('-')))
            parts << quotedColumn(c.mid(1)) + desc;
        else
            parts << quotedColumn(c) + asc;
    }
    parts << QStringLiteral("id") + asc;
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString TableScope::selectSql(bool reversed) const
{
    return QStringLiteral("SELECT %1 FROM ") + quotedTable() + whereSql() + orderSql(reversed);
}

} // namespace db
