#pragma once
#include <QVector>
#include <limits>
#include <memory>
#include <vector>

namespace db {

// The ids of a dataset's rows, in order, where a row's id may not be read yet (kUnknown).
// A table that is only counted takes no memory for its rows: the slots are kept in pages,
// and a page is allocated when an id of its rows is first read. Opening a register of
// 300 000 invoices thus writes no 2.4 MB array. Once every id is read (or the ids were read
// at once) they are kept as one vector.
class IdSlots {
public:
    static constexpr qint64 kUnknown = std::numeric_limits<qint64>::min();

    IdSlots() = default;
    IdSlots& operator=(QVector<qint64> ids)
    {
        pages_.clear();
        paged_ = false;
        dense_ = std::move(ids);
        size_ = dense_.size();
        return *this;
    }

    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    qint64 operator[](qsizetype i) const
    {
        if (!paged_)
            return dense_[i];
        const qint64* page = pages_[std::size_t(i >> kPageBits)].get();
        return page ? page[i & kPageMask] : kUnknown;
    }
    void set(qsizetype i, qint64 id);

    void clear() { *this = QVector<qint64>(); }
    // n rows, none of their ids read.
    void resetUnknown(qsizetype n);
    void append(qint64 id);
    void remove(qsizetype i);
    qsizetype indexOf(qint64 id, qsizetype from = 0) const;
    // Every slot as one vector (unread ones kUnknown); the slots are kept so from then on.
    const QVector<qint64>& vector();

private:
    static constexpr int kPageBits = 12;
    static constexpr qsizetype kPageSize = qsizetype(1) << kPageBits;
    static constexpr qsizetype kPageMask = kPageSize - 1;
    qint64* page(qsizetype i);

    QVector<qint64> dense_;
    std::vector<std::unique_ptr<qint64[]>> pages_;
    qsizetype size_ = 0;
    bool paged_ = false;
};

} // namespace db
