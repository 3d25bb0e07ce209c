/*
 * Keeps row ids either as one dense vector or, after resetUnknown, as pages of 4096 slots that are
 * allocated on the first write into them. An unallocated page reads as kUnknown everywhere. A call
 * to vector(), or a remove, turns the pages into the dense vector, and the structure then stays
 * dense.
 */
#include "core/db/IdSlots.h"
#include <algorithm>

namespace db {

void IdSlots::resetUnknown(qsizetype n)
{
    dense_.clear();
    pages_.clear();
    // The page count is rounded up: n = 5000 gives (5000 + 4095) >> 12 = 2 page slots, and both
    // start empty.
    pages_.resize(std::size_t((n + kPageSize - 1) >> kPageBits));
    size_ = n;
    paged_ = true;
}

qint64* IdSlots::page(qsizetype i)
{
    std::unique_ptr<qint64[]>& p = pages_[std::size_t(i >> kPageBits)];
    if (!p) {
        p.reset(new qint64[kPageSize]);
        // A new page starts with every slot kUnknown, so only the one slot written here gets a
        // real id.
        std::fill_n(p.get(), kPageSize, kUnknown);
    }
    return p.get();
}

void IdSlots::set(qsizetype i, qint64 id)
{
    if (paged_)
        page(i)[i & kPageMask] = id;
    else
        dense_[i] = id;
}

void IdSlots::append(qint64 id)
{
    if (!paged_) {
        dense_.append(id);
        ++size_;
        return;
    }
    // An append that starts a new page adds an empty slot for it. At size 4096, page index 1 is
    // not below 1 page, so one slot is pushed.
    if ((size_ >> kPageBits) >= qsizetype(pages_.size()))
        pages_.emplace_back();
    ++size_;
    set(size_ - 1, id);
}

void IdSlots::remove(qsizetype i)
{
    // Removal works only on the dense form, so paged slots are converted first.
    vector();
    dense_.remove(i);
    --size_;
}

qsizetype IdSlots::indexOf(qint64 id, qsizetype from) const
{
    if (!paged_)
        return dense_.indexOf(id, from);
    for (qsizetype i = qMax<qsizetype>(0, from); i < size_;) {
        const qsizetype start = (i >> kPageBits) << kPageBits;
        const qsizetype end = qMin(size_, start + kPageSize);
        if (const qint64* p = pages_[std::size_t(i >> kPageBits)].get()) {
            const qint64* at = std::find(p + (i - start), p + (end - start), id);
            if (at != p + (end - start))
                return start + (at - p);
        } else if (id == kUnknown) {
            return i;
        }
        i = end;
    }
    return -1;
}

const QVector<qint64>& IdSlots::vector()
{
    if (paged_) {
        QVector<qint64> all(size_, kUnknown);
        for (std::size_t k = 0; k < pages_.size(); ++k)
            if (pages_[k]) {
                const qsizetype start = qsizetype(k) << kPageBits;
                std::copy_n(pages_[k].get(), qMin(kPageSize, size_ - start), all.data() + start);
            }
        *this = std::move(all);
    }
    return dense_;
}

} // namespace db
