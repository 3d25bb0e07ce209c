/*
 * Caches the texts of single columns for the scope's rows. byId() reads a whole column once
 * through Database::exec() and keeps it under the field's lower-case name, with "|f" added for the
 * case-folded copy. inOrder() builds a vector parallel to the given ids from that map and keeps it
 * too. written() and removed() patch every kept byId map for one row; the kept inOrder vectors are
 * not patched, and only forgetOrder() or forget() drops them.
 */
#include "core/db/ColumnTexts.h"

namespace db {

namespace {
// The cache key: "Name" gives "name", and "name|f" for the folded copy; written() relies on this
// suffix to tell the two apart.
QString keyOf(const QString& field, bool folded) { return field.toLower() + (folded ? QStringLiteral("|f") : QString()); }
} // namespace

const QHash<qint64, QString>& ColumnTexts::byId(const QString& field, bool folded, qsizetype rows)
{
    const QString key = keyOf(field, folded);
    auto it = byId_.find(key);
    if (it != byId_.end())
        return it->second;
    // The folded copy is made from a copy of the unfolded map, so asking for both reads the column
    // from the database only once, and the unfolded map stays cached as well.
    if (folded) {
        QHash<qint64, QString> texts = byId(field, false, rows);
        for (auto t = texts.begin(); t != texts.end(); ++t)
            *t = fold(*t);
        return byId_.emplace(key, std::move(texts)).first->second;
    }
    QHash<qint64, QString> texts;
    texts.reserve(rows);
    QSqlQuery q = Database::instance().exec(QStringLiteral("SELECT id, ") + scope_.quotedColumn(field) + QStringLiteral(" FROM ")
                                                + scope_.quotedTable() + scope_.whereSql(),
                                            scope_.params());
    while (nextRow(q))
        texts.insert(q.value(0).toLongLong(), q.value(1).toString());
    return byId_.emplace(key, std::move(texts)).first->second;
}

const QVector<QString>& ColumnTexts::inOrder(const QString& field, bool folded, const QVector<qint64>& ids)
{
    const QString key = keyOf(field, folded);
    auto it = inOrder_.find(key);
    if (it != inOrder_.end())
        return it->second;
    const QHash<qint64, QString>& texts = byId(field, folded, ids.size());
    QVector<QString> ordered;
    ordered.reserve(ids.size());
    // An id with no entry in the map gives an empty string rather than being skipped, so the
    // vector always has exactly ids.size() entries.
    for (qint64 id : ids)
        ordered.append(texts.value(id));
    return inOrder_.emplace(key, std::move(ordered)).first->second;
}

void ColumnTexts::written(qint64 id, const std::optional<Record>& row)
{
    for (auto& [key, texts] : byId_) {
        const bool folded = key.endsWith(QLatin1String("|f"));
        // With no row, an empty text is stored for the id rather than the id being removed.
        const QString t = row ? row->value(folded ? key.chopped(2) : key).toString() : QString();
        texts.insert(id, folded ? fold(t) : t);
    }
}

void ColumnTexts::removed(qint64 id)
{
    for (auto& t : byId_)
        t.second.remove(id);
}

} // namespace db
