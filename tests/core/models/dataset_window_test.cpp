#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/models/DatasetModel.h"
#include <QAbstractItemModelTester>
#include <QSqlQuery>
#include <random>

using db::Database;
using db::Dataset;

// A large table is counted at open and its rows are read a window at a time around the rows
// asked for. Whatever the order of the reads, a row is the row a full read puts there.
namespace {

class DatasetWindowTest : public DbTest {
protected:
    static constexpr int kRows = 2300; // several windows
    void SetUp() override
    {
        DbTest::SetUp();
        db::Transaction t;
        std::mt19937 rng(7);
        for (int i = 1; i <= kRows; ++i)
            Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, VAROS) VALUES (?, ?, ?)"),
                                      {QStringLiteral("%1").arg(int(rng() % 100000), 5, 10, QLatin1Char('0')),
                                       QStringLiteral("Név %1").arg(i),
                                       i % 3 ? QStringLiteral("Pécs") : QStringLiteral("Győr")});
        t.commit();
    }
};

TEST_F(DatasetWindowTest, RowsReadInAnyOrderOfMovesAreTheRowsOfAFullRead)
{
    struct Case {
        QStringList order;
        QString orderBy, where;
        QVariantList params;
    };
    const Case cases[] = {
        {{}, QStringLiteral("id"), {}, {}},
        {{QStringLiteral("KOD")}, QStringLiteral("KOD, id"), {}, {}},
        {{QStringLiteral("-NEV1")}, QStringLiteral("NEV1 DESC, id"), {}, {}},
        {{}, QStringLiteral("id"), QStringLiteral("WHERE VAROS = ?"), {QStringLiteral("Pécs")}},
    };
    for (const Case& c : cases) {
        const QVector<qint64> expected = customerIds(c.orderBy, c.where, c.params);
        Dataset ds(QStringLiteral("ugyfelek"));
        ds.setOrder(c.order);
        if (!c.where.isEmpty())
            ds.setCondition(c.where.mid(6), c.params);
        ds.open();
        ASSERT_EQ(ds.recordCount(), expected.size()) << c.orderBy.toStdString();
        // From the end, the middle and the start, then row by row across windows both ways.
        ds.last();
        EXPECT_EQ(ds.currentId(), expected.last());
        std::mt19937 rng(11);
        for (int k = 0; k < 40; ++k) {
            const int row = int(rng() % expected.size());
            ds.moveTo(row);
            ASSERT_EQ(ds.currentId(), expected[row]) << c.orderBy.toStdString() << " row " << row;
            ASSERT_EQ(ds.recordAt(row)->id(), expected[row]);
        }
        ds.moveTo(400);
        for (int row = 400; row < 1400; ++row, ds.next())
            ASSERT_EQ(ds.currentId(), expected[row]) << row;
        ds.moveTo(int(expected.size()) - 2);
        for (int row = int(expected.size()) - 2; row > int(expected.size()) - 1200; --row, ds.prior())
            ASSERT_EQ(ds.currentId(), expected[row]) << row;
        EXPECT_EQ(ds.ids(), expected);
    }
}

// A row found by its id (a search result) is placed by counting the rows before it through
// the order's index, from the nearest rows already placed; the rows around it are read by
// their keys. Keys repeat, some are null, some rows are left out by a condition.
TEST_F(DatasetWindowTest, RowOfAnIdCountedThroughTheIndexIsWhereAFullReadPutsIt)
{
    auto& d = Database::instance();
    d.exec(QStringLiteral("UPDATE ugyfelek SET KOD = NULL, NEV1 = NULL WHERE id % 97 = 0"));
    d.exec(QStringLiteral("UPDATE ugyfelek SET KOD = '55555', NEV1 = 'Ugyanaz' WHERE id BETWEEN 500 AND 540"));
    struct Case {
        QStringList order;
        QString orderBy, where;
        QVariantList params;
    };
    const Case cases[] = {
        {{QStringLiteral("KOD")}, QStringLiteral("KOD, id"), {}, {}},
        {{QStringLiteral("NEV1")}, QStringLiteral("NEV1, id"), {}, {}},
        {{}, QStringLiteral("id"), {}, {}},
        {{QStringLiteral("KOD")}, QStringLiteral("KOD, id"), QStringLiteral("WHERE VAROS = ?"), {QStringLiteral("Győr")}},
        {{QStringLiteral("-NEV1")}, QStringLiteral("NEV1 DESC, id"), {}, {}},
    };
    for (const Case& c : cases) {
        const QVector<qint64> expected = customerIds(c.orderBy, c.where, c.params);
        Dataset ds(QStringLiteral("ugyfelek"));
        ds.setOrder(c.order);
        if (!c.where.isEmpty())
            ds.setCondition(c.where.mid(6), c.params);
        ds.open();
        std::mt19937 rng(5);
        QVector<qint64> ids = {1, 97, 500, 520, 540, 2300, 2299, 1164};
        for (int k = 0; k < 40; ++k)
            ids << qint64(1 + rng() % kRows);
        for (qint64 id : std::as_const(ids)) {
            const int row = ds.rowOf(id);
            ASSERT_EQ(row, expected.indexOf(id)) << c.orderBy.toStdString() << " id " << id;
            if (row < 0)
                continue;
            ASSERT_TRUE(ds.moveToId(id));
            ASSERT_EQ(ds.pos(), row);
            for (int r = qMax(0, row - 40); r < qMin(int(expected.size()), row + 60); ++r)
                ASSERT_EQ(ds.peekId(r) < 0 || ds.peekId(r) == expected[r], true) << c.orderBy.toStdString() << " row " << r;
            ASSERT_EQ(ds.recordAt(row)->id(), id);
        }
        EXPECT_EQ(ds.ids(), expected) << c.orderBy.toStdString();
    }
}

// Rows are read by lists of ids of a few fixed lengths, a shorter list filled up with its
// last id: every length of a read, across those lengths, brings each row under its own id.
TEST_F(DatasetWindowTest, ReadsOfAnyNumberOfRowsBringEachRowWhole)
{
    QHash<qint64, QString> names;
    QSqlQuery q = Database::instance().exec(QStringLiteral("SELECT id, NEV1 FROM ugyfelek"));
    while (q.next())
        names.insert(q.value(0).toLongLong(), q.value(1).toString());
    const QVector<qint64> order = customerIds(QStringLiteral("KOD, id"));
    int from = 0;
    for (int length : {1, 2, 7, 8, 9, 31, 32, 33, 127, 128, 129, 499, 500, 501, 1000}) {
        Dataset ds(QStringLiteral("ugyfelek"));
        ds.setOrder({QStringLiteral("KOD")});
        ds.open();
        from = (from + 137) % (kRows - length);
        ds.prefetch(from, from + length - 1);
        for (int row = from; row < from + length; ++row) {
            const db::Record* r = ds.peek(row);
            ASSERT_TRUE(r) << "length " << length << " row " << row;
            ASSERT_EQ(r->id(), order[row]);
            ASSERT_EQ(r->text(QStringLiteral("NEV1")), names.value(order[row])) << "length " << length << " row " << row;
        }
    }
}

TEST_F(DatasetWindowTest, RowsWrittenThroughAnotherDatasetDoNotMixUpTheRowsRead)
{
    Dataset ds(QStringLiteral("ugyfelek"));
    ds.open();
    ds.last();
    const qint64 last = ds.currentId();
    // Another dataset deletes rows in the part not yet read; the next read finds the table as
    // it is and keeps the current row.
    Database::instance().exec(QStringLiteral("DELETE FROM ugyfelek WHERE id BETWEEN 100 AND 1100"));
    ds.moveTo(300);
    const QVector<qint64> now = customerIds(QStringLiteral("id"));
    EXPECT_EQ(ds.ids(), now);
    EXPECT_EQ(ds.recordCount(), now.size());
    EXPECT_TRUE(ds.moveToId(last));
    EXPECT_EQ(ds.pos(), now.size() - 1);
}

TEST_F(DatasetWindowTest, LocateAndFilterSeeEveryRowAndTheGridShowsItsRows)
{
    Dataset ds(QStringLiteral("ugyfelek"));
    ds.setOrder({QStringLiteral("NEV1")});
    ds.open();
    const QVector<qint64> expected = customerIds(QStringLiteral("NEV1, id"));
    ASSERT_TRUE(ds.locate(QStringLiteral("NEV1"), QStringLiteral("név 2299")));
    EXPECT_EQ(ds.currentId(), 2299);
    EXPECT_EQ(ds.pos(), expected.indexOf(2299));
    ds.setTextFilter(QStringLiteral("NEV1"), [](const QString& t) { return t.endsWith(QLatin1Char('7')); });
    EXPECT_EQ(ds.recordCount(), 230);
    ds.clearTextFilter();
    EXPECT_EQ(ds.ids(), expected);

    db::GridColumn kod;
    kod.field = QStringLiteral("KOD");
    Dataset shown(QStringLiteral("ugyfelek"));
    shown.open();
    db::DatasetModel model(&shown, {kod});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    shown.refresh(); // as many rows as before: the rows are shown again
    EXPECT_EQ(model.rowCount(), kRows);
    EXPECT_EQ(model.displayText(kRows - 1, 0), shown.recordAt(kRows - 1)->text(QStringLiteral("KOD")));
    Database::instance().exec(QStringLiteral("DELETE FROM ugyfelek WHERE id = 5"));
    shown.refresh();
    EXPECT_EQ(model.rowCount(), kRows - 1);
}

} // namespace
