// A refused statement names its cause in Hungarian from SQLite's result code, without the
// driver's general words; a refusal the program raised itself keeps its own text.
#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>

namespace {

using db::Database;

class DatabaseErrorsTest : public DbTest {
protected:
    // The error text of `write`, empty when it went through.
    static QString errorOf(const std::function<void()>& write)
    {
        try {
            write();
        } catch (const db::DbError& e) {
            EXPECT_FALSE(e.message().contains(QStringLiteral("Unable to fetch row")));
            EXPECT_FALSE(e.message().contains(QStringLiteral("Nem olvasható ki a sor")));
            return e.message();
        }
        return {};
    }
    static void insertCustomer(const QString& kod)
    {
        Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES (?, ?)"),
                                  {kod, QString(200, QLatin1Char('x'))});
    }
};

TEST_F(DatabaseErrorsTest, MendedFault_CauseOfARefusedStatementIsNamedInHungarian)
{
    auto& database = Database::instance();
    // Read-only.
    database.exec(QStringLiteral("PRAGMA query_only = 1"));
    EXPECT_TRUE(errorOf([] {
                    insertCustomer(QStringLiteral("00001"));
                }).startsWith(QStringLiteral("Az adatbázis csak olvasható, ezért a művelet nem történt meg.")));
    database.exec(QStringLiteral("PRAGMA query_only = 0"));

    // Full: the file may not grow past its pages.
    const qint64 pages = database.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    database.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    QString full;
    for (int i = 0; i < 2000 && full.isEmpty(); ++i)
        full = errorOf([i] { insertCustomer(QString::number(i)); });
    EXPECT_TRUE(full.startsWith(QStringLiteral("Megtelt a lemez, ezért az adatbázisba nem írható"))) << full.toStdString();
    database.exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));

    // Locked by another program.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(database.path());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        database.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
        EXPECT_TRUE(errorOf([] {
                        insertCustomer(QStringLiteral("L1"));
                    }).startsWith(QStringLiteral("Az adatbázist egy másik program zárolja")));
        lock.exec(QStringLiteral("ROLLBACK"));
        lock.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    // A refusal of the program's own keeps its words.
    database.exec(
        QStringLiteral("CREATE TRIGGER no_customers BEFORE INSERT ON ugyfelek BEGIN SELECT RAISE(ABORT, 'tele a lemez'); END"));
    EXPECT_EQ(errorOf([] { insertCustomer(QStringLiteral("T1")); }), QStringLiteral("tele a lemez"));
}

TEST_F(DatabaseErrorsTest, MendedFault_DamagedFileIsNamedAsDamagedWhereverItIsRead)
{
    auto& database = Database::instance();
    database.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                                 "INSERT INTO ugyfelek (KOD, NEV1) SELECT printf('%05d', i), printf('%0200d', i) FROM n"));
    damageTablePage(QStringLiteral("ugyfelek"), 5);
    const QString damaged = QStringLiteral("Az adatbázisfájl sérült, ezért a művelet nem történt meg.");
    // Rows read past the damage are not cut short without a word, however they are read.
    EXPECT_TRUE(errorOf([&] {
                    QSqlQuery q = database.exec(QStringLiteral("SELECT NEV1 FROM ugyfelek NOT INDEXED ORDER BY id"));
                    while (db::nextRow(q)) {
                    }
                }).startsWith(damaged));
    EXPECT_TRUE(errorOf([&] { database.keptRows(QStringLiteral("SELECT * FROM ugyfelek NOT INDEXED")); }).startsWith(damaged));
    database.close();

    // A file that is no database at all.
    QFile junk(path(QStringLiteral("junk.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'x'));
    junk.close();
    database.open(junk.fileName());
    EXPECT_TRUE(errorOf([&] { database.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")); }).startsWith(damaged));
}

} // namespace
