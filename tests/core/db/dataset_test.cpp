/*
 * Tests Dataset and Database against the working file that the DbTest fixture provides, covering
 * edits, searches, filters, transactions, change detection, kept statements and column lookup.
 * Each test starts from the fixture's file. addCustomer writes through Database, so rows exist
 * before a Dataset opens and were not written by it. Several tests close the file and reopen it
 * with Schema::openWorkingDatabase on the fixture's directory to see what really reached the disk.
 * Rows are checked both through the Dataset and with direct scalar queries, so the view and the
 * file are compared.
 */
#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/Schema.h"
#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <functional>

using db::Database;
using db::Dataset;

class DatasetTest : public DbTest {
protected:
    // Inserts through Database, not through a Dataset, so a Dataset opened afterwards must read
    // these rows from the file.
    void addCustomer(const QString& kod, const QString& nev)
    {
        Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES (?, ?)"), {kod, nev});
    }
};

TEST_F(DatasetTest, AppendEditDeleteRoundTripThroughTheFile)
{
    Dataset ds(QStringLiteral("ugyfelek"));
    // Ordered by KOD so the test can check where a posted row lands.
    ds.setOrder({QStringLiteral("KOD")});
    ds.open();
    EXPECT_TRUE(ds.isEmpty());
    ds.append();
    ds.setValue(QStringLiteral("KOD"), QStringLiteral("00002"));
    // Field names are given in lower case here and read back in upper case, relying on
    // case-insensitive column lookup.
    ds.setValue(QStringLiteral("nev1"), QStringLiteral("Árvíztűrő Kft"));
    ds.setValue(QStringLiteral("maganszemely"), true);
    ds.setValue(QStringLiteral("ut_adoszam_ell_datuma"), QDateTime(QDate(2020, 7, 1), QTime(8, 5, 0)));
    ds.post();
    ds.append();
    ds.setValue(QStringLiteral("KOD"), QStringLiteral("00001"));
    // 00001 sorts before 00002, so after its post the new row is current at position 0.
    ds.post();
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.text(QStringLiteral("KOD")), QStringLiteral("00001")) << "posted row becomes current in order";
    ds.first();
    ds.next();
    EXPECT_EQ(ds.text(QStringLiteral("NEV1")), QStringLiteral("Árvíztűrő Kft"));
    EXPECT_TRUE(ds.boolean(QStringLiteral("MAGANSZEMELY")));
    EXPECT_EQ(ds.dateTime(QStringLiteral("ut_adoszam_ell_datuma")), QDateTime(QDate(2020, 7, 1), QTime(8, 5, 0)));
    // The date-time is stored in the file as the text "2020-07-01 08:05:00".
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT ut_adoszam_ell_datuma FROM ugyfelek WHERE KOD='00002'")),
              QVariant(QStringLiteral("2020-07-01 08:05:00")));

    ds.edit();
    ds.setValue(QStringLiteral("NEV1"), QStringLiteral("Változott"));
    // cancel drops the typed name, and the row shows its stored value again.
    ds.cancel();
    EXPECT_EQ(ds.text(QStringLiteral("NEV1")), QStringLiteral("Árvíztűrő Kft"));
    ds.edit();
    // The row at position 1 (00002) becomes 00000, which sorts first; remove then deletes it,
    // leaving 00001.
    ds.setValue(QStringLiteral("KOD"), QStringLiteral("00000"));
    ds.post();
    EXPECT_EQ(ds.pos(), 0) << "an edited key moves the row to its new place";
    ds.remove();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.text(QStringLiteral("KOD")), QStringLiteral("00001"));
}

TEST_F(DatasetTest, LocateIsCaseInsensitivePrefixWithHungarianLetters)
{
    addCustomer(QStringLiteral("B0001"), QStringLiteral("Bodnár Éva"));
    addCustomer(QStringLiteral("A0001"), QStringLiteral("ÁRPÁD BT"));
    addCustomer(QStringLiteral("C0001"), QStringLiteral("Őrség Zrt"));
    Dataset ds(QStringLiteral("ugyfelek"));
    ds.setOrder({QStringLiteral("KOD")});
    ds.open();
    // row is the expected position, -1 for a miss.
    struct Case {
        QString field, key;
        int options;
        int row;
    };
    // In KOD order the rows are ÁRPÁD BT (0), Bodnár Éva (1), Őrség Zrt (2). "bodnár" misses with
    // PartialKey alone because case counts, and misses with CaseInsensitive alone because the
    // whole value is "Bodnár Éva". An empty partial key matches row 0.
    const Case cases[] = {
        {"NEV1", "árpád", Dataset::CaseInsensitive | Dataset::PartialKey, 0},
        {"NEV1", "őR", Dataset::CaseInsensitive | Dataset::PartialKey, 2},
        {"NEV1", "bodnár", Dataset::PartialKey, -1},
        {"NEV1", "Bodnár", Dataset::PartialKey, 1},
        {"NEV1", "bodnár éva", Dataset::CaseInsensitive, 1},
        {"NEV1", "bodnár", Dataset::CaseInsensitive, -1},
        {"KOD", "c", Dataset::CaseInsensitive | Dataset::PartialKey, 2},
        {"KOD", "", Dataset::CaseInsensitive | Dataset::PartialKey, 0},
    };
    for (const Case& c : cases) {
        // Starting each search at row 1 shows that a miss leaves the cursor where it was.
        ds.moveTo(1);
        const bool found = ds.locate(c.field, c.key, c.options);
        EXPECT_EQ(found, c.row >= 0) << c.key.toStdString();
        EXPECT_EQ(ds.pos(), c.row >= 0 ? c.row : 1) << c.key.toStdString() << ": a miss leaves the cursor";
    }
}

TEST_F(DatasetTest, FilterAndConditionLimitTheRowsAndKeepValuesBound)
{
    addCustomer(QStringLiteral("1"), QStringLiteral("alma"));
    addCustomer(QStringLiteral("2"), QStringLiteral("körte"));
    // A name shaped like SQL text; binding it as a value makes the condition match only this row.
    addCustomer(QStringLiteral("3"), QStringLiteral("x' OR '1'='1"));
    Dataset ds(QStringLiteral("ugyfelek"));
    ds.setCondition(QStringLiteral("NEV1 = ?"), {QStringLiteral("x' OR '1'='1")});
    ds.open();
    EXPECT_EQ(ds.recordCount(), 1);
    ds.setCondition({});
    // Lower-cased names containing "r": körte, and the quoted row through its "OR"; alma fails,
    // giving 2.
    ds.setFilter([](const db::Record& r) { return r.text(QStringLiteral("NEV1")).toLower().contains(QStringLiteral("r")); });
    EXPECT_EQ(ds.recordCount(), 2);
    // Called with no options, it finds körte from "KÖR", so the default search ignores case and
    // matches a prefix.
    EXPECT_TRUE(ds.locate(QStringLiteral("NEV1"), QStringLiteral("KÖR")));
    ds.clearFilter();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.text(QStringLiteral("NEV1")), QStringLiteral("körte")) << "refresh keeps the current row";
}

TEST_F(DatasetTest, TextIsLimitedToFourBytesPerDeclaredCharacter)
{
    // AKTHO is VARCHAR(2): 8 bytes of UTF-8.
    Database::instance().exec(QStringLiteral("INSERT INTO system (AKTHO) VALUES (?)"), {QStringLiteral("ŐŐŐŐŐŐ")});
    Dataset ds(QStringLiteral("system"));
    ds.open();
    // VARCHAR(2) allows 8 bytes; Ő takes 2 bytes in UTF-8, so 4 of the 6 are shown, while the file
    // keeps all six.
    EXPECT_EQ(ds.text(QStringLiteral("AKTHO")), QStringLiteral("ŐŐŐŐ"));
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT AKTHO FROM system")).toString(), QStringLiteral("ŐŐŐŐŐŐ"));
}

TEST_F(DatasetTest, FailedOperationRollsBackEverything)
{
    try {
        // The throw leaves tx uncommitted; leaving scope undoes the insert, which the count of 0
        // and depth of 0 confirm.
        db::Transaction tx;
        addCustomer(QStringLiteral("1"), QStringLiteral("elso"));
        Database::instance().exec(QStringLiteral("INSERT INTO nincs_ilyen VALUES (1)"));
        tx.commit();
        FAIL() << "the bad statement must throw";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.sql().contains(QStringLiteral("nincs_ilyen")));
    }
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT count(*) FROM ugyfelek")).toInt(), 0);
    EXPECT_EQ(Database::instance().transactionDepth(), 0);

    // A nested operation that fails is undone alone; the outer one still commits.
    {
        db::Transaction outer;
        addCustomer(QStringLiteral("1"), QStringLiteral("kint"));
        try {
            // Destroyed by the throw before commit, so only "bent" is undone.
            db::Transaction inner;
            addCustomer(QStringLiteral("2"), QStringLiteral("bent"));
            throw db::DbError(QStringLiteral("x"));
        } catch (const db::DbError&) {
        }
        outer.commit();
    }
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT group_concat(NEV1) FROM ugyfelek")).toString(),
              QStringLiteral("kint"));
}

TEST_F(DatasetTest, CommittedWorkSurvivesAReopenedFile)
{
    Dataset ds(QStringLiteral("varosok"));
    ds.open();
    ds.append();
    ds.setValue(QStringLiteral("KOD"), QStringLiteral("9999"));
    ds.post();
    // Closing and reopening the same directory shows the post reached the file.
    Database::instance().close();
    db::Schema::openWorkingDatabase(dir->path());
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT KOD FROM varosok")).toString(), QStringLiteral("9999"));
}

// A count kept in memory and the "nothing changed" check behind the register's skipped
// re-read must see every way rows change: any statement, a raw query, a rolled-back write,
// another connection's commit, a schema change, another file.
TEST_F(DatasetTest, CountAndUnchangedCheckSeeEveryWayRowsChange)
{
    auto& d = Database::instance();
    // count is compared with a plain scalar of the same SQL, so its kept result must never go
    // stale.
    const QString countSql = QStringLiteral("SELECT count(*) FROM ugyfelek WHERE KOD >= ?");
    addCustomer(QStringLiteral("A1"), QStringLiteral("a"));
    Dataset ds(QStringLiteral("ugyfelek"));
    ds.open();
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"statement", [&] { addCustomer(QStringLiteral("B1"), QStringLiteral("b")); }},
        {"raw query",
         [&] {
             QSqlQuery q(d.handle());
             ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO ugyfelek (KOD) VALUES ('C1')")));
         }},
        {"rolled back",
         [&] {
             // Writes then rolls back: the rows end as they were, yet unchangedSinceRead must
             // still report a change.
             d.begin();
             addCustomer(QStringLiteral("D1"), QString());
             d.rollback();
         }},
        {"every row deleted", [&] { d.exec(QStringLiteral("DELETE FROM ugyfelek")); }},
        {"another connection",
         [&] {
             {
                 QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                 other.setDatabaseName(d.path());
                 ASSERT_TRUE(other.open());
                 QSqlQuery q(other);
                 ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO ugyfelek (KOD) VALUES ('E1')")));
             }
             QSqlDatabase::removeDatabase(QStringLiteral("other"));
         }},
        {"schema", [&] { d.exec(QStringLiteral("CREATE TABLE proba (x)")); }},
        {"another file",
         [&] {
             // Reopening the working file counts as another file for the change check.
             d.close();
             db::Schema::openWorkingDatabase(dir->path());
         }},
    };
    for (const Change& c : changes) {
        EXPECT_EQ(d.count(countSql, {QStringLiteral("A")}), d.scalar(countSql, {QStringLiteral("A")}).toInt()) << c.what;
        EXPECT_TRUE(ds.unchangedSinceRead()) << c.what;
        c.make();
        EXPECT_FALSE(ds.unchangedSinceRead()) << c.what;
        EXPECT_EQ(d.count(countSql, {QStringLiteral("A")}), d.scalar(countSql, {QStringLiteral("A")}).toInt()) << c.what;
        // Re-reading makes the dataset unchanged again for the next change.
        ds.close();
        ds.open();
        EXPECT_EQ(ds.recordCount(), d.scalar(QStringLiteral("SELECT count(*) FROM ugyfelek")).toInt()) << c.what;
    }
    // The bound values are part of what is counted: a null is not an empty text.
    const QString empty = QStringLiteral("SELECT count(*) FROM ugyfelek WHERE KOD = ? OR (KOD IS NULL AND ? IS NULL)");
    // Adds a row whose KOD is null.
    addCustomer(QString(), QString());
    // Empty texts do not match the null KOD, giving 0; two nulls match through IS NULL, giving 1,
    // so a cached count must tell null apart from an empty text.
    EXPECT_EQ(d.count(empty, {QStringLiteral(""), QStringLiteral("")}), 0);
    EXPECT_EQ(d.count(empty, {QVariant(), QVariant()}), 1);
}

// The statements a dataset runs over and over are kept prepared: once read they hold no lock
// (a table they read can be dropped) and they follow the table when it is made anew.
TEST_F(DatasetTest, KeptStatementsHoldNoLockAndFollowTheSchema)
{
    auto& d = Database::instance();
    d.exec(QStringLiteral("CREATE TABLE proba (id INTEGER PRIMARY KEY, KOD TEXT)"));
    d.exec(QStringLiteral("INSERT INTO proba (KOD) VALUES ('a1'), ('b1'), ('B2')"));
    {
        Dataset ds(QStringLiteral("proba"));
        ds.setOrder({QStringLiteral("KOD")});
        ds.open();
        // In binary order the keys are B2, a1, b1; the case-insensitive prefix "b" first meets B2.
        EXPECT_EQ(ds.firstWithPrefix(QStringLiteral("KOD"), QStringLiteral("b")).text, QStringLiteral("B2"));
    }
    const QString count = QStringLiteral("SELECT count(*) FROM proba WHERE KOD >= ?");
    // Only b1 is >= "b" in binary order ('B2' and 'a1' sort below it), giving 1.
    EXPECT_EQ(d.keptRow(count, {QStringLiteral("b")}).value(0).toInt(), 1);
    // The drop succeeds while the statement is kept prepared, so it holds no lock.
    EXPECT_NO_THROW(d.exec(QStringLiteral("DROP TABLE proba")));
    EXPECT_THROW(d.keptRow(count, {QStringLiteral("b")}), db::DbError);
    // The new table puts NEV before KOD, so KOD has moved; the kept statement must follow the new
    // layout.
    d.exec(QStringLiteral("CREATE TABLE proba (id INTEGER PRIMARY KEY, NEV TEXT, KOD TEXT)"));
    d.exec(QStringLiteral("INSERT INTO proba (KOD) VALUES ('b3'), ('c')"));
    // b3 and c are both >= "b", giving 2.
    EXPECT_EQ(d.keptRow(count, {QStringLiteral("b")}).value(0).toInt(), 2);
    EXPECT_EQ(d.keptColumn(QStringLiteral("SELECT KOD FROM proba ORDER BY KOD")),
              (QVector<QVariant>{QStringLiteral("b3"), QStringLiteral("c")}));
}

TEST_F(DatasetTest, NewerFileIsRefused)
{
    // 99 is taken as a version newer than the program knows, so reopening must throw.
    Database::instance().exec(QStringLiteral("PRAGMA user_version = 99"));
    Database::instance().close();
    EXPECT_THROW(db::Schema::openWorkingDatabase(dir->path()), db::DbError);
}

TEST_F(DatasetTest, ColumnsAreFoundByNameInAnyCase)
{
    // An index is the position in this list; ÁR checks case folding beyond ASCII.
    const db::Columns cols({{QStringLiteral("id")}, {QStringLiteral("KOD")}, {QStringLiteral("Nev1")}, {QStringLiteral("ÁR")}});
    const struct {
        const char* name;
        int index;
    } cases[] = {{"KOD", 1},
                 {"kod", 1},
                 {"Kod", 1},
                 {"Nev1", 2},
                 {"NEV1", 2},
                 {"nev1", 2},
                 {"ÁR", 3},
                 {"ár", 3},
                 {"ID", 0},
                 {"id", 0},
                 {"NEV", -1},
                 {"", -1}};
    // NEV is not matched as a prefix of Nev1, and an empty name matches nothing; both give -1.
    for (const auto& c : cases)
        EXPECT_EQ(cols.indexOf(QString::fromUtf8(c.name)), c.index) << c.name;
}

// The grid finds its fields' places in the rows once; a table whose columns moved (one
// dropped before them) must still show each field, not its neighbour.
