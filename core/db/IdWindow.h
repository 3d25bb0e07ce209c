#pragma once
#include "core/db/IdSlots.h"
#include "core/db/TableScope.h"
#include <optional>
#include <vector>

namespace db {

// The ids of a dataset's rows, in order, and the current row among them. A table read without
// an in-memory filter is only counted when it is opened: its ids are read a window at a time
// around the rows asked for, and the row of one id is counted through the index of the order.
// Once every id is read (a filtered read reads them at once) they are kept as they are;
// `all()` then holds the rows before the text filter, the ids shown a part of them.
class IdWindow {
public:
    static constexpr qint64 kUnknown = IdSlots::kUnknown;
    // Rows read with one that is asked for: a screen of a grid above and below it, whichever
    // way the grid scrolled to show it.
    static constexpr int kAbove = 40;
    static constexpr int kBelow = 60;

    explicit IdWindow(const TableScope& scope) : scope_(scope) {}

    // Every row of the scope counted, none of their ids read.
    void count();
    // Every id of the scope read at once, in order.
    void readEvery();
    // These ids, read at once (the rows a filter kept), shown and kept as all().
    void assign(QVector<qint64> ids);
    // A part of all() shown (the text filter's choice), or all of them.
    void show(QVector<qint64> ids);
    void showAll() { show(all_); }
    void clear();

    // Every id has been read.
    bool complete() const { return complete_; }
    // Every id before the text filter; empty while not every id is read.
    const QVector<qint64>& all() const { return all_; }

    qsizetype size() const { return ids_.size(); }
    bool isEmpty() const { return ids_.isEmpty(); }
    // The id of a row shown; kUnknown when not read yet.
    qint64 operator[](qsizetype row) const { return ids_[row]; }
    // The id of a row as far as it has been read; -1 when not yet or out of range.
    qint64 peek(int row) const { return row >= 0 && row < ids_.size() && ids_[row] != kUnknown ? ids_[row] : -1; }
    qsizetype indexOf(qint64 id, qsizetype from = 0) const { return ids_.indexOf(id, from); }
    // Every id shown, in order (reads those not read yet).
    const QVector<qint64>& vector();

    // The current row: -1 when no row is shown. A read of every id keeps it on its id.
    int current() const { return current_; }
    void setCurrent(int row) { current_ = row; }
    // The current row's id (read first when needed); -1 when there is none.
    qint64 currentId();

    // Reads the ids of these rows (and a window around them) where they are not read yet.
    void ensure(int firstRow, int lastRow);
    // Reads every id not read yet.
    void readAll();
    // The row of an id among the rows shown; -1 when it is not among them. The ids of a
    // filtered dataset are always complete, so counting never has a filter to reckon with.
    int rowOf(qint64 id);

    // A new row written after the last (rows in id order).
    void append(qint64 id);
    // Removes a row shown; returns where its id stood in all(), -1 when not there.
    qsizetype remove(int row);
    // The rows' keys may have changed: places learned from them are forgotten.
    void forgetAnchors() { anchors_.clear(); }

private:
    // The row of an id counted through the index of the order, and the ids around it read by
    // their keys; nullopt where the order does not allow it.
    std::optional<int> rowByCount(qint64 id);
    std::optional<qint64> countFromAnchors(const QString& col, const QVariant& key, qint64 id);
    void fillAround(int row, qint64 id, const QVariant& key, const QString& col);

    const TableScope& scope_;
    IdSlots ids_;
    bool complete_ = true; // no kUnknown in ids_
    QVector<qint64> all_;
    int current_ = -1;
    // Rows whose place in the order is known, with their key: counts start from the nearest.
    struct Anchor {
        int row;
        QString key;
        qint64 id;
    };
    std::vector<Anchor> anchors_;
};

} // namespace db
