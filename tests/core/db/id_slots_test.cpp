#include "core/db/IdSlots.h"
#include <gtest/gtest.h>

using db::IdSlots;

namespace {

// The same ids kept as a plain vector, which the slots must answer exactly like.
void expectSame(const IdSlots& ids, const QVector<qint64>& plain)
{
    ASSERT_EQ(ids.size(), plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i)
        ASSERT_EQ(ids[i], plain[i]) << "row " << i;
}

} // namespace

// Rows counted but not read, then read here and there across page borders: reads, searches
// from a start row, appends into a new page and removals answer as a vector would.
TEST(IdSlotsTest, PagedSlotsAnswerLikeAVector)
{
    const qsizetype n = 10000;
    IdSlots ids;
    ids.resetUnknown(n);
    QVector<qint64> plain(n, IdSlots::kUnknown);
    expectSame(ids, plain);
    EXPECT_EQ(ids.indexOf(IdSlots::kUnknown), 0);
    EXPECT_EQ(ids.indexOf(7), -1);

    for (qsizetype row : {qsizetype(0), qsizetype(4095), qsizetype(4096), qsizetype(8191), n - 1}) {
        ids.set(row, 1000 + row);
        plain[row] = 1000 + row;
    }
    expectSame(ids, plain);
    struct Case {
        qint64 id;
        qsizetype from;
    };
    for (const Case c : {Case{1000, 0},
                         Case{1000, 1},
                         Case{1000 + 4096, 0},
                         Case{1000 + 4096, 4096},
                         Case{1000 + 4096, 4097},
                         Case{1000 + n - 1, 5000},
                         Case{IdSlots::kUnknown, 0},
                         Case{IdSlots::kUnknown, 4095},
                         Case{IdSlots::kUnknown, 8191},
                         Case{42, 0}})
        EXPECT_EQ(ids.indexOf(c.id, c.from), plain.indexOf(c.id, c.from)) << c.id << " from " << c.from;

    // A full last page: the next row opens a page of its own.
    IdSlots full;
    full.resetUnknown(4096);
    full.append(5);
    EXPECT_EQ(full.size(), 4097);
    EXPECT_EQ(full[4095], IdSlots::kUnknown);
    EXPECT_EQ(full[4096], 5);
    EXPECT_EQ(full.indexOf(5), 4096);

    ids.append(99);
    plain.append(99);
    ids.remove(4096);
    plain.remove(4096);
    expectSame(ids, plain);
    EXPECT_EQ(ids.vector(), plain);
    ids.set(3, 3);
    plain[3] = 3;
    expectSame(ids, plain);

    ids.clear();
    EXPECT_TRUE(ids.isEmpty());
    ids.resetUnknown(0);
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_EQ(ids.indexOf(IdSlots::kUnknown), -1);
    EXPECT_TRUE(ids.vector().isEmpty());
}
