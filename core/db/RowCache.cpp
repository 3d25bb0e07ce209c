/*
 * Fills and reads the row cache of one table scope. fetch() reads rows by id in batches through an
 * IN list and keeps them by id. byId() answers from the kept rows, or else with one read that it
 * does not keep.
 */
#include "core/db/RowCache.h"
#include <algorithm>

namespace db {

void RowCache::fetch(const QVector<qint64>& wanted)
{
    if (wanted.isEmpty())
        return;
    // When the new ids would push the cache past kLimit, every kept row is dropped first, not just
    // some.
    if (rows_.size() + wanted.size() > kLimit)
        rows_.clear();
    const ColumnsPtr cols = scope_.sharedColumns();
    const int n = cols->count();
    const int idCol = cols->indexOf(QStringLiteral("id"));
    // The id lists come in a few fixed lengths, padded with their last id, so that each
    // length is prepared once and kept.
    constexpr int kLengths[] = {1, 8, 32, 128, 500};
    for (int start = 0; start < wanted.size(); start += 500) {
        const int len = qMin(500, int(wanted.size()) - start);
        // Each batch of up to 500 ids takes the smallest listed length that holds it: 20 ids use
        // 32 places, with the last id filling places 20 to 31, and that row comes back once.
        const int places = *std::find_if(std::begin(kLengths), std::end(kLengths), [len](int l) { return l >= len; });
        QVariantList params;
        params.reserve(places);
        for (int i = 0; i < places; ++i)
            params << wanted[start + qMin(i, len - 1)];
        QString marks = QStringLiteral("?");
        marks.reserve(2 * places);
        for (int i = 1; i < places; ++i)
            marks += QStringLiteral(",?");
        const QVector<QVector<QVariant>> rows = Database::instance().keptRows(
            QStringLiteral("SELECT * FROM ") + scope_.quotedTable() + QStringLiteral(" WHERE id IN (") + marks + QLatin1Char(')'),
            params);
        for (QVector<QVariant> vals : rows) {
            // Rows are laid out to the column list's length, then keyed by their id column.
            vals.resize(n);
            const qint64 id = vals[idCol].toLongLong();
            rows_.insert(id, Record(cols, std::move(vals)));
        }
    }
}

std::optional<Record> RowCache::byId(qint64 id) const
{
    if (const Record* r = find(id))
        return *r;
    const ColumnsPtr cols = scope_.sharedColumns();
    QSqlQuery q =
        Database::instance().exec(QStringLiteral("SELECT * FROM ") + scope_.quotedTable() + QStringLiteral(" WHERE id=?"), {id});
    if (!nextRow(q))
        return std::nullopt;
    QVector<QVariant> vals(cols->count());
    for (int i = 0; i < cols->count(); ++i)
        vals[i] = q.value(i);
    return Record(cols, std::move(vals));
}

} // namespace db
