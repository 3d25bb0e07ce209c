/*
 * Tests keptRows and keptRow of the Database singleton, each of which takes SQL text with bound
 * values and returns rows as vectors of values. The fixture inserts rows with KOD A1, A2 and B1.
 * byPrefix always runs the same SQL text with a different value, so repeated calls exercise a
 * single kept statement.
 */
#include "TestEnv.h"
#include "core/db/Database.h"
#include <QFile>

using db::Database;

// A kept statement gives every run the rows of its own values, sees a column added under it,
// and reads the file that is open now.
namespace {

using Rows = QVector<QVector<QVariant>>;

class KeptStatementTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char* kod : {"A1", "A2", "B1"})
            Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES (?, ?)"),
                                      {QString::fromLatin1(kod), QStringLiteral("Név ") + QString::fromLatin1(kod)});
    }
    // The trailing % makes LIKE match any KOD that starts with the prefix, and ORDER BY KOD fixes
    // the order the comparisons expect.
    static Rows byPrefix(const QString& prefix)
    {
        return Database::instance().keptRows(QStringLiteral("SELECT KOD, NEV1 FROM ugyfelek WHERE KOD LIKE ? ORDER BY KOD"),
                                             {prefix + QLatin1Char('%')});
    }
    static QVector<QVariant> row(const char* kod, const char* name)
    {
        return {QString::fromLatin1(kod), QString::fromUtf8(name)};
    }
};

TEST_F(KeptStatementTest, EveryRunReadsTheRowsOfItsOwnValues)
{
    EXPECT_EQ(byPrefix(QStringLiteral("A")), (Rows{row("A1", "Név A1"), row("A2", "Név A2")}));
    EXPECT_EQ(byPrefix(QStringLiteral("B")), (Rows{row("B1", "Név B1")}));
    // A prefix that no KOD starts with gives an empty result, not an error.
    EXPECT_EQ(byPrefix(QStringLiteral("C")), Rows{});
    EXPECT_EQ(byPrefix(QStringLiteral("A")).size(), 2);
    // The failing SQL runs twice, and the second run must throw again.
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(Database::instance().keptRows(QStringLiteral("SELECT nincs_ilyen FROM ugyfelek")), db::DbError);
}

TEST_F(KeptStatementTest, AColumnAddedUnderAStatementReadingEveryColumnIsRead)
{
    auto& d = Database::instance();
    const QString all = QStringLiteral("SELECT * FROM ugyfelek WHERE KOD = ?");
    // The value count is taken before the column is added; the same SQL text must then return one
    // more value.
    const int before = d.keptRow(all, {QStringLiteral("A1")}).size();
    ASSERT_GT(before, 2);
    d.exec(QStringLiteral("ALTER TABLE ugyfelek ADD COLUMN uj_oszlop TEXT DEFAULT 'új'"));
    const QVector<QVariant> after = d.keptRow(all, {QStringLiteral("A1")});
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.last().toString(), QStringLiteral("új"));
}

TEST_F(KeptStatementTest, AnotherFileOpenedIsTheFileRead)
{
    auto& d = Database::instance();
    ASSERT_EQ(byPrefix(QStringLiteral("A")).size(), 2);
    const QString other = path(QStringLiteral("masik.db"));
    // VACUUM INTO copies the open database to other, so the copy starts with the same three rows.
    d.exec(QStringLiteral("VACUUM INTO ?"), {other});
    const QString first = d.path();
    d.close();
    d.open(other);
    // A2 is deleted only in the copy, which shows which file the next read came from.
    d.exec(QStringLiteral("DELETE FROM ugyfelek WHERE KOD = 'A2'"));
    EXPECT_EQ(byPrefix(QStringLiteral("A")), (Rows{row("A1", "Név A1")}));
    d.close();
    // With no file open, the query throws a DbError.
    EXPECT_THROW(byPrefix(QStringLiteral("A")), db::DbError);
    d.open(first);
    // The first file still has A2, so two rows show it is the file read again.
    EXPECT_EQ(byPrefix(QStringLiteral("A")).size(), 2);
}

} // namespace
