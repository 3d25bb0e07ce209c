#include "TestEnv.h"
#include "core/db/RowCache.h"
#include <QSqlQuery>
#include <QSqlRecord>

using db::Database;
using db::RowCache;
using db::TableScope;

namespace {

class RowCacheTest : public DbTest {
protected:
    static constexpr int kRows = 1200;
    void SetUp() override
    {
        DbTest::SetUp();
        db::Transaction t;
        for (int i = 1; i <= kRows; ++i)
            Database::instance().exec(
                QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, TAVOLSAG) VALUES (?, ?, ?)"),
                {QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Név %1").arg(i), i * 0.5});
        t.commit();
    }
    static QVector<QVariant> stored(qint64 id)
    {
        QSqlQuery q = Database::instance().exec(QStringLiteral("SELECT * FROM ugyfelek WHERE id = ?"), {id});
        QVector<QVariant> vals;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                vals << q.value(i);
        return vals;
    }
    TableScope scope{QStringLiteral("ugyfelek")};
};

// The id lists are padded to a few fixed lengths: a read of any length, around each of them,
// out of order and with repeats, brings each row asked for whole and no other.
TEST_F(RowCacheTest, ReadsOfEveryLengthBringTheRowsAskedForWhole)
{
    for (int length : {1, 2, 7, 8, 9, 31, 33, 127, 129, 499, 500, 501, 1001}) {
        RowCache cache(scope);
        QVector<qint64> ids;
        for (int i = 0; i < length; ++i)
            ids << qint64((i * 7919) % kRows + 1); // scattered, repeating past kRows / 7919 steps
        ids << ids.first();
        cache.fetch(ids);
        const QSet<qint64> distinct(ids.cbegin(), ids.cend());
        ASSERT_EQ(cache.size(), distinct.size()) << "length " << length;
        for (qint64 id : distinct) {
            const db::Record* r = cache.find(id);
            ASSERT_NE(r, nullptr) << "length " << length << " id " << id;
            ASSERT_EQ(r->values(), stored(id)) << "length " << length << " id " << id;
        }
    }
}

// Memory stays flat: a read that would not fit drops what was kept before, and a row read on
// the way is kept only while there is room.
TEST_F(RowCacheTest, KeptRowsNeverPassTheLimit)
{
    RowCache cache(scope);
    QVector<qint64> first, second;
    for (int i = 1; i <= 700; ++i)
        first << i;
    for (int i = 701; i <= kRows; ++i)
        second << i;
    cache.fetch(first);
    cache.fetch(second);
    EXPECT_EQ(cache.size(), kRows);
    for (int round = 0; round < 5; ++round)
        cache.fetch(first); // already there: read again, but never past the limit
    EXPECT_LE(cache.size(), RowCache::kLimit);
    for (qint64 id = 100000; cache.size() < RowCache::kLimit; ++id)
        cache.offer(id, db::Record());
    cache.offer(999999, db::Record());
    EXPECT_FALSE(cache.contains(999999));
    EXPECT_EQ(cache.size(), RowCache::kLimit);
    cache.fetch({1});
    EXPECT_EQ(cache.size(), 1) << "a read past the limit starts afresh";
}

TEST_F(RowCacheTest, RowByIdIsReadWhenNotKeptAndEmptyWhenGone)
{
    RowCache cache(scope);
    const std::optional<db::Record> r = cache.byId(42);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text(QStringLiteral("NEV1")), QStringLiteral("Név 42"));
    EXPECT_FALSE(cache.contains(42)) << "a row read by id alone is not kept";
    cache.fetch({42});
    Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET NEV1 = 'Más' WHERE id = 42"));
    EXPECT_EQ(cache.byId(42)->text(QStringLiteral("NEV1")), QStringLiteral("Név 42")) << "kept until removed";
    cache.remove(42);
    EXPECT_EQ(cache.byId(42)->text(QStringLiteral("NEV1")), QStringLiteral("Más"));
    Database::instance().exec(QStringLiteral("DELETE FROM ugyfelek WHERE id = 42"));
    EXPECT_FALSE(cache.byId(42));
}

} // namespace
