/*
 * Gives each database test its own temporary working directory, a database built there, recorded
 * dialogs and a fixed clock. It also supplies helpers that damage, copy or query that database.
 * SetUp points the platform's work directory, dialogs and clock at the fixture's objects before
 * the database opens. TearDown closes the database and clears those hooks before the directory is
 * deleted. It also holds a catalogue of statement sets that turn a database of the program into a
 * foreign one, the lookup of the authority's files, and the process-wide locale and platform
 * set-up.
 */
#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

void DbTest::SetUp()
{
    // A new temporary directory for each test, so no test sees another's files.
    dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir->isValid());
    platform::setWorkDir(dir->path());
    platform::setDialogs(&dialogs);
    platform::setClock(&clock);
    db::Schema::openWorkingDatabase(dir->path());
}

void DbTest::TearDown()
{
    // Closed before the directory is removed. The hooks are cleared because dialogs and clock are
    // members that die with the fixture.
    db::Database::instance().close();
    platform::setDialogs(nullptr);
    platform::setClock(nullptr);
    dir.reset();
}

QString DbTest::path(const QString& relative) const { return QDir(dir->path()).filePath(relative); }

void DbTest::damageTablePage(const QString& table, int leaf)
{
    auto& database = db::Database::instance();
    const qint64 pageSize = database.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    // dbstat lists the table's pages; OFFSET picks the leaf-th leaf page in page order, counted
    // from 0, so leaf 1 is the second leaf page.
    const qint64 page = database
                            .scalar(QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' "
                                                   "ORDER BY pageno LIMIT 1 OFFSET ?"),
                                    {table, leaf})
                            .toLongLong();
    // Stops the test when no page number above 0 came back, as with a table that has fewer leaf
    // pages than asked.
    ASSERT_GT(page, 0) << table.toStdString();
    const QString file = database.path();
    database.close();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1, so page 3 with 4096-byte pages starts at byte 8192.
    f.seek((page - 1) * pageSize);
    // The whole page is overwritten with one repeated byte while no connection has the file open.
    // The database is opened again afterwards.
    f.write(QByteArray(int(pageSize), '\xA5'));
    f.close();
    database.open(file);
}

QVector<qint64> DbTest::customerIds(const QString& orderBy, const QString& where, const QVariantList& params)
{
    QVector<qint64> ids;
    // where and orderBy are pasted into the statement text, so a given where must begin with
    // WHERE; only params are bound.
    QSqlQuery q = db::Database::instance().exec(
        QStringLiteral("SELECT id FROM ugyfelek ") + where + QStringLiteral(" ORDER BY ") + orderBy, params);
    while (db::nextRow(q))
        ids << q.value(0).toLongLong();
    return ids;
}

QString DbTest::sharedDir() { return authorityFilesDir(); }

void DbTest::copyDatabaseChanged(const QString& file, const QStringList& statements)
{
    QFile::remove(file);
    // VACUUM INTO writes a copy of the committed database and refuses a target that already holds
    // data, hence the removal first.
    db::Database::instance().exec(QStringLiteral("VACUUM INTO ?"), {file});
    const QString name = QStringLiteral("copyDatabaseChanged");
    {
        // A separate named connection, so the statements never run on the working database.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(file);
        ASSERT_TRUE(other.open());
        for (const QString& st : statements) {
            QSqlQuery q(other);
            ASSERT_TRUE(q.exec(st)) << st.toStdString() << ": " << q.lastError().text().toStdString();
        }
        other.close();
    }
    // Called once the QSqlDatabase copy has left scope, because Qt warns when a connection is
    // removed while still in use.
    QSqlDatabase::removeDatabase(name);
}

const QVector<ForeignDatabase>& foreignDatabases()
{
    // Built on the first call; later calls return the same list.
    static const QVector<ForeignDatabase> all = [] {
        // Every table of the program but the five every edition's database has.
        QStringList fiveTables;
        // Each named table is dropped, leaving the database with only the tables this list does
        // not name.
        for (const char* t : {"varosok",
                              "itjsztj",
                              "naptar1",
                              "hang",
                              "szinek",
                              "mszkifej_deviza",
                              "mktet_deviza",
                              "ptabla",
                              "nav_online_szamlak",
                              "nav_keresek",
                              "nav_tech_user",
                              "mktet_work",
                              "mktet_deviza_work",
                              "kulbefej",
                              "kbtet",
                              "kbtet_work",
                              "forg100"})
            fiveTables << QStringLiteral("DROP TABLE \"%1\"").arg(QLatin1String(t));
        return QVector<ForeignDatabase>{
            // An earlier schema version, so that the start's upgrade would set it off.
            {"a trigger that empties the invoices",
             {QStringLiteral("ALTER TABLE nav_online_szamlak DROP COLUMN allapot"),
              QStringLiteral("ALTER TABLE nav_online_szamlak DROP COLUMN dokumentum"),
              QStringLiteral("ALTER TABLE nav_online_szamlak DROP COLUMN bekuldes_azonosito"),
              QStringLiteral("ALTER TABLE nav_online_szamlak DROP COLUMN kuldes_ideje"),
              QStringLiteral("PRAGMA user_version = 4"),
              QStringLiteral("CREATE TRIGGER torol AFTER UPDATE ON nav_online_szamlak BEGIN DELETE FROM mktet; "
                             "DELETE FROM mszkifej; END")},
             "a(z) \"torol\" trigger",
             true},
            {"a view", {QStringLiteral("CREATE VIEW nezet AS SELECT * FROM mktet")}, "a(z) \"nezet\" nézet", true},
            {"only five tables", fiveTables, "hiányzik a program varosok, itjsztj", false},
            {"a table replaced by a view",
             {QStringLiteral("DROP TABLE varosok"), QStringLiteral("CREATE VIEW varosok AS SELECT 1 AS id")},
             "hiányzik a program varosok táblája",
             false},
            {"a register cut to two columns",
             {QStringLiteral("DROP TABLE ugyfelek"), QStringLiteral("CREATE TABLE ugyfelek (id INTEGER PRIMARY KEY, KOD TEXT)")},
             "hiányzik a program ugyfelek.",
             false},
        };
    }();
    return all;
}

QString authorityFilesDir()
{
    // The environment variable, when set, overrides the directory compiled in as
    // VARNOLT_SHARED_DIR.
    const QString shared = qEnvironmentVariable("VARNOLT_SHARED_DIR", QStringLiteral(VARNOLT_SHARED_DIR));
    const QDir d(shared + QStringLiteral("/authority-2.0"));
    // An empty string tells callers that the files are absent.
    return d.exists() ? d.absolutePath() : QString();
}

void initTestEnvironment()
{
    // Must run before the application object exists, so Qt uses the offscreen platform and needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
}

// In every test program (this file is in each): Qt values print as text in failure messages.
TEST(TestPrinters, MendedFault_QtValuesPrintAsTextInEveryTestProgram)
{
    // Checks the printers of QtPrinters.h: texts print quoted and readable, lists go through
    // gtest's container printer, dates print in ISO form, and non-text bytes print as hex.
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("Ősz és tűz")), "\"Ősz és tűz\"");
    EXPECT_EQ(::testing::PrintToString(QVector<QString>{QStringLiteral("a"), QStringLiteral("ű")}), "[a,ű]");
    EXPECT_EQ(::testing::PrintToString(QList<QVariant>{QVariant(QStringLiteral("ő")), QVariant()}),
              "{ QVariant(QString, \"ő\"), QVariant(invalid, null) }");
    EXPECT_EQ(::testing::PrintToString(QDate(2026, 3, 10)), "2026-03-10");
    EXPECT_EQ(::testing::PrintToString(QByteArray("\x01\xff", 2)), "0x01ff");
}
