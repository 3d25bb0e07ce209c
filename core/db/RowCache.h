#pragma once
#include "core/db/Record.h"
#include "core/db/TableScope.h"
#include <QHash>
#include <optional>

namespace db {

// Whole rows of a dataset read by their ids and kept for the grids and the current row.
// A few screens of every grid are kept: memory stays flat however many rows a user pages
// through.
class RowCache {
public:
    static constexpr int kLimit = 5000;

    explicit RowCache(const TableScope& scope) : scope_(scope) {}

    const Record* find(qint64 id) const
    {
        const auto it = rows_.constFind(id);
        return it == rows_.constEnd() ? nullptr : &*it;
    }
    bool contains(qint64 id) const { return rows_.contains(id); }
    int size() const { return int(rows_.size()); }
    // Reads the rows of these ids; what was kept goes first when they would not fit.
    void fetch(const QVector<qint64>& ids);
    // A row read on the way (a filtered read), kept while there is room.
    void offer(qint64 id, Record row)
    {
        if (rows_.size() < kLimit)
            rows_.emplace(id, std::move(row));
    }
    void remove(qint64 id) { rows_.remove(id); }
    void clear() { rows_.clear(); }
    // A stored row by its id, kept or read from the table; empty when there is none.
    std::optional<Record> byId(qint64 id) const;

private:
    const TableScope& scope_;
    QHash<qint64, Record> rows_;
};

} // namespace db
