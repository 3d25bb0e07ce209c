#pragma once
#include "core/db/Database.h"
#include <QSqlError>
#include <QSqlQuery>

// Small helpers of the exports, which read many rows through statements prepared once.
namespace exportqueries {

// A forward-only statement on the program's connection; throws DbError when it does not prepare.
inline QSqlQuery prepared(const QString& sql)
{
    QSqlQuery q(db::Database::instance().handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw db::DbError(q.lastError().text(), sql);
    return q;
}

// Runs a prepared statement with these values; throws DbError.
inline void run(QSqlQuery& q, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    if (!q.exec())
        throw db::DbError(q.lastError().text(), q.lastQuery());
}

// Column i of the current row as text; empty for NULL.
inline QString text(const QSqlQuery& q, int i)
{
    const QVariant v = q.value(i);
    return v.isNull() ? QString() : v.toString();
}

} // namespace exportqueries
