#include "TestEnv.h"
#include "core/db/ColumnTexts.h"
#include "core/db/RowCache.h"
#include "core/db/RowFilter.h"

using db::ColumnTexts;
using db::Database;
using db::RowFilter;
using db::TableScope;

namespace {

class ColumnTextsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        const char* names[] = {"Szabó", "szabó és társa", "Kovács", "SZŐKE", "Ödön", "Kiss"};
        int i = 0;
        for (const char* n : names)
            Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, VAROS) VALUES (?, ?, ?)"),
                                      {QStringLiteral("%1").arg(++i, 5, 10, QLatin1Char('0')),
                                       QString::fromUtf8(n),
                                       i % 2 ? QStringLiteral("Pécs") : QStringLiteral("Győr")});
    }
    // Counts the statements run while `f` runs (the table's columns known before).
    template <class F>
    int statementsDuring(F f)
    {
        scope.columns();
        int n = 0;
        Database::instance().setStatementObserver([&n](const QString&, const QVariantList&) { ++n; });
        f();
        Database::instance().setStatementObserver({});
        return n;
    }
    TableScope scope{QStringLiteral("ugyfelek")};
};

// A column is read once for the rows of the condition; its folded texts come from the same
// read, and a posted or deleted row is followed in both without reading the column again.
TEST_F(ColumnTextsTest, TextsAreReadOnceAndFollowPostedAndDeletedRows)
{
    scope.setCondition(QStringLiteral("VAROS = ?"), {QStringLiteral("Pécs")});
    ColumnTexts texts(scope);
    EXPECT_FALSE(texts.holdsAny());
    const int reads = statementsDuring([&] {
        EXPECT_EQ(texts.byId(QStringLiteral("nev1")).value(1), QStringLiteral("Szabó"));
        EXPECT_EQ(texts.byId(QStringLiteral("NEV1"), true).value(5), QStringLiteral("ödön"));
        EXPECT_EQ(texts.inOrder(QStringLiteral("NEV1"), true, {5, 3, 1}),
                  (QVector<QString>{QStringLiteral("ödön"), QStringLiteral("kovács"), QStringLiteral("szabó")}));
    });
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(texts.byId(QStringLiteral("NEV1")).contains(2)) << "a row of another city";

    Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET NEV1 = 'Árvíz' WHERE id = 3"));
    db::RowCache rows(scope);
    texts.written(3, rows.byId(3));
    texts.removed(5);
    EXPECT_EQ(texts.byId(QStringLiteral("NEV1")).value(3), QStringLiteral("Árvíz"));
    EXPECT_EQ(texts.byId(QStringLiteral("NEV1"), true).value(3), QStringLiteral("árvíz"));
    EXPECT_FALSE(texts.byId(QStringLiteral("NEV1"), true).contains(5));
    EXPECT_EQ(texts.inOrder(QStringLiteral("NEV1"), true, {5, 3, 1}).value(1), QStringLiteral("kovács"))
        << "texts in order are kept until the order is forgotten";
    texts.forgetOrder();
    EXPECT_EQ(texts.inOrder(QStringLiteral("NEV1"), true, {3, 1}),
              (QVector<QString>{QStringLiteral("árvíz"), QStringLiteral("szabó")}));
    texts.written(4, std::nullopt); // gone meanwhile
    EXPECT_EQ(texts.byId(QStringLiteral("NEV1")).value(4, QStringLiteral("x")), QString());
}

// The text filter keeps the order of the rows it filters, changing it reads nothing again,
// and after a row is deleted its texts still stand beside the right rows.
TEST_F(ColumnTextsTest, TextFilterReadsTheColumnOnceAndKeepsTheRowsInOrder)
{
    ColumnTexts texts(scope);
    RowFilter filter;
    EXPECT_FALSE(filter.any());
    QVector<qint64> all{6, 5, 4, 3, 2, 1};
    EXPECT_EQ(filter.kept(all, texts), all) << "no test keeps every row";
    const auto startsSz = [](const QString& t) { return ColumnTexts::fold(t).startsWith(QStringLiteral("sz")); };
    int reads = statementsDuring([&] {
        filter.setTextTest(QStringLiteral("NEV1"), startsSz);
        EXPECT_EQ(filter.kept(all, texts), (QVector<qint64>{4, 2, 1}));
        filter.setTextTest(QStringLiteral("NEV1"), [](const QString& t) { return t.contains(QLatin1Char('s')); });
        EXPECT_EQ(filter.kept(all, texts), (QVector<qint64>{6, 3, 2}));
    });
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(filter.any());
    EXPECT_EQ(filter.textField(), QStringLiteral("NEV1"));

    all.remove(2); // row 4 ("SZŐKE") deleted
    filter.removedAt(2);
    filter.setTextTest(QStringLiteral("NEV1"), startsSz);
    reads = statementsDuring([&] { EXPECT_EQ(filter.kept(all, texts), (QVector<qint64>{2, 1})); });
    EXPECT_EQ(reads, 0);
    filter.setTextTest({}, {});
    EXPECT_FALSE(filter.any());
    EXPECT_TRUE(filter.textField().isEmpty());
}

} // namespace
