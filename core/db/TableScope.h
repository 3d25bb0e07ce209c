#pragma once
#include "core/db/Database.h"
#include <QStringList>
#include <QVariantList>

namespace db {

// Which rows of which table a dataset shows, in which order: the table's columns (followed
// through schema changes), a condition written by the program with its values bound, and the
// order. Every statement of a dataset is built from it, so they all agree on the rows and
// their order.
class TableScope {
public:
    explicit TableScope(const QString& table) : table_(table) {}

    const QString& table() const { return table_; }
    // The table's columns as they are now (read again after a schema change).
    const Columns& columns() const { return *sharedColumns(); }
    ColumnsPtr sharedColumns() const;
    // Where a column stands, its name in any case; an unknown name throws.
    int column(const QString& field) const;
    // A column's declared name, quoted for a statement.
    QString quotedColumn(const QString& field) const { return quoted(columns().at(column(field)).name); }

    // Order columns, "-NAME" descending; checkOrder() throws on an unknown name.
    void checkOrder(const QStringList& columns) const;
    void setOrder(const QStringList& columns) { order_ = columns; }
    const QStringList& order() const { return order_; }
    void setCondition(const QString& where, const QVariantList& params)
    {
        where_ = where;
        params_ = params;
    }
    const QString& condition() const { return where_; }
    const QVariantList& params() const { return params_; }

    static QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }
    QString quotedTable() const { return quoted(table_); }
    // " WHERE condition", or nothing without a condition.
    QString whereSql() const { return where_.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where_; }
    // " AND (condition)", to follow a condition of a statement's own.
    QString andConditionSql() const
    {
        return where_.isEmpty() ? QString() : QStringLiteral(" AND (") + where_ + QLatin1Char(')');
    }
    // " ORDER BY ..." with the id last; reversed turns every direction round.
    QString orderSql(bool reversed = false) const;
    // "SELECT %1 FROM table WHERE ... ORDER BY ...": %1 stands for what is selected.
    QString selectSql(bool reversed = false) const;

private:
    QString table_;
    mutable ColumnsPtr columns_;
    mutable quint64 columnsGeneration_ = 0;
    QStringList order_;
    QString where_;
    QVariantList params_;
};

} // namespace db
