#include "TestEnv.h"
#include "core/db/IdWindow.h"
#include <QSqlQuery>
#include <random>

using db::Database;
using db::IdWindow;
using db::TableScope;

// The ids of a counted table are read a window at a time and the row of an id is counted
// through the index; whatever is asked in whatever order, the answer is the full read's.
namespace {

class IdWindowTest : public DbTest {
protected:
    static constexpr int kRows = 1500;
    void SetUp() override
    {
        DbTest::SetUp();
        db::Transaction t;
        std::mt19937 rng(11);
        for (int i = 1; i <= kRows; ++i) {
            // Names repeat and some are missing, so ties and nulls are ordered by id.
            const QVariant name = i % 17 == 0 ? QVariant() : QVariant(QStringLiteral("Név %1").arg(int(rng() % 400)));
            Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, VAROS) VALUES (?, ?, ?)"),
                                      {QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                                       name,
                                       i % 3 ? QStringLiteral("Pécs") : QStringLiteral("Győr")});
        }
        t.commit();
    }
};

TEST_F(IdWindowTest, RowOfAnyIdAndTheWindowsReadAroundItAreThoseOfAFullRead)
{
    struct Case {
        QStringList order;
        QString orderBy;
        QString where;
        QVariantList params;
    };
    const Case cases[] = {
        {{}, QStringLiteral("id"), {}, {}},
        {{QStringLiteral("NEV1")}, QStringLiteral("NEV1, id"), {}, {}},
        {{QStringLiteral("-NEV1")}, QStringLiteral("NEV1 DESC, id"), {}, {}},
        {{QStringLiteral("VAROS"), QStringLiteral("NEV1")}, QStringLiteral("VAROS, NEV1, id"), {}, {}},
        {{QStringLiteral("NEV1")}, QStringLiteral("NEV1, id"), QStringLiteral("VAROS = ?"), {QStringLiteral("Győr")}},
        {{}, QStringLiteral("id"), QStringLiteral("VAROS = ?"), {QStringLiteral("Pécs")}},
    };
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        const QString what = c.orderBy + QLatin1Char(' ') + c.where;
        TableScope scope(QStringLiteral("ugyfelek"));
        scope.setOrder(c.order);
        scope.setCondition(c.where, c.params);
        const QVector<qint64> expected =
            customerIds(c.orderBy, c.where.isEmpty() ? QString() : QStringLiteral("WHERE ") + c.where, c.params);
        IdWindow ids(scope);
        ids.count();
        ASSERT_EQ(ids.size(), expected.size()) << what.toStdString();
        ASSERT_FALSE(ids.complete());
        for (int i = 0; i < 25; ++i) {
            const qint64 id = expected[int(rng() % expected.size())];
            ASSERT_EQ(ids.rowOf(id), expected.indexOf(id)) << what.toStdString() << " id " << id;
            const int row = int(rng() % expected.size());
            ids.ensure(row, row + int(rng() % 20));
            for (int r = 0; r < expected.size(); ++r)
                ASSERT_TRUE(ids[r] == IdWindow::kUnknown || ids[r] == expected[r]) << what.toStdString() << " row " << r;
        }
        // An id the condition leaves out is in no row.
        const QVector<qint64> every = customerIds(QStringLiteral("id"));
        for (qint64 id : every)
            if (!expected.contains(id)) {
                EXPECT_EQ(ids.rowOf(id), -1) << what.toStdString();
                break;
            }
        EXPECT_EQ(ids.vector(), expected) << what.toStdString();
        EXPECT_TRUE(ids.complete());
    }
}

// A row without a name was taken as a place to count from, as if its name were empty: the
// rows without a name after it were left out of the count, and a name near the start of the
// order was put that many rows too early.
TEST_F(IdWindowTest, MendedFault_RowsWithoutANameAreNoPlaceToCountFrom)
{
    Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET NEV1 = '!első' WHERE id = 11"));
    Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET NEV1 = 'Zsófia' WHERE id = 12"));
    TableScope scope(QStringLiteral("ugyfelek"));
    scope.setOrder({QStringLiteral("NEV1")});
    const QVector<qint64> expected = customerIds(QStringLiteral("NEV1, id"));
    IdWindow ids(scope);
    ids.count();
    for (qint64 id : {qint64(17), qint64(11), qint64(12), qint64(34), qint64(500)})
        EXPECT_EQ(ids.rowOf(id), expected.indexOf(id)) << "id " << id;
}

// Rows written elsewhere before the current row: a window that finds fewer rows than
// counted reads every id again, and the current row goes where its id now stands.
TEST_F(IdWindowTest, CurrentRowFollowsItsIdWhenRowsChangedElsewhereAreReadIn)
{
    TableScope scope(QStringLiteral("ugyfelek"));
    scope.setOrder({QStringLiteral("KOD")});
    IdWindow ids(scope);
    ids.count();
    const int row = ids.rowOf(1200);
    ASSERT_EQ(row, 1199);
    ids.setCurrent(row);
    Database::instance().exec(QStringLiteral("DELETE FROM ugyfelek WHERE id <= 1000"));
    Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD) VALUES ('00000')"));
    ids.ensure(600, 610); // past the rows now there
    EXPECT_TRUE(ids.complete());
    EXPECT_EQ(ids.vector(), customerIds(QStringLiteral("KOD, id")));
    EXPECT_EQ(ids.current(), 200);
    EXPECT_EQ(ids.currentId(), 1200);
}

// The ids before the text filter are kept beside those shown: a row deleted from what is
// shown is gone from both, and showing every row again brings back the rest.
TEST_F(IdWindowTest, RowsShownArePartOfAllRowsAndADeletedRowLeavesBoth)
{
    TableScope scope(QStringLiteral("ugyfelek"));
    IdWindow ids(scope);
    ids.readEvery();
    ASSERT_TRUE(ids.complete());
    const QVector<qint64> all = customerIds(QStringLiteral("id"));
    ASSERT_EQ(ids.all(), all);
    ids.show({5, 9, 12});
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(ids.rowOf(9), 1);
    EXPECT_EQ(ids.rowOf(10), -1);
    EXPECT_EQ(ids.remove(1), all.indexOf(9));
    EXPECT_EQ(ids.vector(), (QVector<qint64>{5, 12}));
    ids.showAll();
    EXPECT_EQ(ids.size(), kRows - 1);
    EXPECT_EQ(ids.rowOf(9), -1);
    ids.append(5000);
    EXPECT_EQ(ids.rowOf(5000), kRows - 1);
    EXPECT_EQ(ids.all().last(), 5000);
    ids.clear();
    EXPECT_EQ(ids.current(), -1);
    EXPECT_EQ(ids.peek(0), -1);
}

} // namespace
