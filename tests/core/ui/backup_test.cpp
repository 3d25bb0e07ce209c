#include "TestEnv.h"
#include "core/settings/Settings.h"
#include "core/backup/DataBackup.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include "core/ui/BackupCommands.h"
#include "core/ui/Tfvisszatoltes.h"
#include "ui_Tfvisszatoltes.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <csignal>

using db::Database;

namespace {

constexpr char kBackupChildDir[] = "VARNOLT_BACKUP_CHILD_DIR";

// Row count and a checksum of every row of each table that holds data.
QMap<QString, QByteArray> fingerprint()
{
    QMap<QString, QByteArray> out;
    for (const char* t : {"system", "ugyfelek", "cikktorzs", "mszkifej", "mktet", "nav_online_szamlak"}) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        QSqlQuery q = Database::instance().exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY id").arg(QLatin1String(t)));
        int n = 0;
        while (q.next()) {
            ++n;
            for (int i = 0; i < q.record().count(); ++i)
                h.addData(q.value(i).toString().toUtf8() + '\x1f');
        }
        out.insert(QLatin1String(t), QByteArray::number(n) + ':' + h.result().toHex());
    }
    return out;
}

class BackupTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/scripts/mentes.sh"), path(QStringLiteral("mentes.sh")));
        auto& d = Database::instance();
        d.exec(QStringLiteral("INSERT INTO \"system\" (AKTEV, TULAJDONOS) VALUES ('2026', 'Próba Kft.')"));
        d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES ('V0001', 'Árvíztűrő Bt.')"));
        d.exec(QStringLiteral("INSERT INTO mszkifej (KOD, SZAMLFT) VALUES ('2026-00001', 1270)"));
        d.exec(QStringLiteral("INSERT INTO mktet (KOD, CIKKSZAM, KESZLET) VALUES ('2026-00001', 'C1', 1)"));
        Tfvisszatoltes::restarter() = [this] { ++restarts; };
    }
    void TearDown() override
    {
        Tfvisszatoltes::restarter() = {};
        Tfvisszatoltes::chooser() = {};
        settings() = AppSettings{};
        DbTest::TearDown();
    }
    // Runs the restore window on an archive, as the user would.
    bool restoreThroughTheWindow(const QString& archive)
    {
        Tfvisszatoltes::chooser() = [archive](QWidget*, const QString&) { return archive; };
        Tfvisszatoltes w;
        w.BitBtn1Click();
        w.bt_mentesClick();
        if (!Database::instance().isOpen())
            db::Schema::openWorkingDatabase(dir->path());
        return w.restored();
    }
    QString makeArchive(const QString& name, const QStringList& tarArgs, const QString& cwd)
    {
        const QString archive = path(QStringLiteral("mentes/backup-%1.tar.xz").arg(name));
        QDir().mkpath(path(QStringLiteral("mentes")));
        QProcess p;
        p.setWorkingDirectory(cwd);
        p.start(QStringLiteral("tar"), QStringList{QStringLiteral("-cJPf"), archive} + tarArgs);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return archive;
    }
    int restarts = 0;
};

TEST_F(BackupTest, RestoreGivesBackExactlyTheBackedUpDataAfterKeepingTheCurrentData)
{
    const auto before = fingerprint();
    const auto saved = backup::makeBackup(QStringLiteral("m260310_1030_fpsz41x"), 60000);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();

    auto& d = Database::instance();
    d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES ('V0002', 'Új vevő')"));
    d.exec(QStringLiteral("UPDATE mszkifej SET SZAMLFT = 1"));
    d.exec(QStringLiteral("DELETE FROM mktet"));
    ASSERT_NE(fingerprint(), before);

    ASSERT_TRUE(restoreThroughTheWindow(saved.archive)) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fingerprint(), before);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("Az adatok betöltése befejeződött. A programot ujra kell inditani."));
    EXPECT_EQ(QDir(path(QStringLiteral("mentes"))).entryList({QStringLiteral("backup-v*_visszatoltes_elott.tar.xz")}).size(), 1)
        << "the data of before the restore is kept";
}

TEST_F(BackupTest, MendedFault_ATamperedArchiveIsRefusedAndTheDataStays)
{
    QDir work(dir->path());
    work.mkpath(QStringLiteral("kulso/belso"));
    QFile evil(work.filePath(QStringLiteral("kulso/gonosz.txt")));
    ASSERT_TRUE(evil.open(QIODevice::WriteOnly));
    evil.write("x");
    evil.close();
    QFile notDb(work.filePath(QStringLiteral("kulso/belso/szamla_fp_5_0_0_2020_utf8.db")));
    ASSERT_TRUE(notDb.open(QIODevice::WriteOnly));
    notDb.write("ez nem adatbázis");
    notDb.close();
    // A real database with a page overwritten in the middle.
    const QString corruptDir = work.filePath(QStringLiteral("serult"));
    work.mkpath(QStringLiteral("serult"));
    for (int i = 0; i < 300; ++i)
        Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES (?, ?)"),
                                  {QString::number(i), QString(200, QLatin1Char('x'))});
    Database::instance().exec(QStringLiteral("VACUUM INTO ?"), {corruptDir + QStringLiteral("/szamla_fp_5_0_0_2020_utf8.db")});
    Database::instance().exec(QStringLiteral("DELETE FROM ugyfelek WHERE KOD <> 'V0001'"));
    {
        QFile f(corruptDir + QStringLiteral("/szamla_fp_5_0_0_2020_utf8.db"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size() / 2);
        f.write(QByteArray(8192, '\xA5'));
    }
    const QString dbInWork = work.filePath(QStringLiteral("kulso/belso"));
    const struct { QString archive; const char* says; } cases[] = {
        {makeArchive(QStringLiteral("kifele"), {QStringLiteral("../gonosz.txt"), QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")}, dbInWork),
         "kívülre"},
        {makeArchive(QStringLiteral("nemdb"), {QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")}, dbInWork), "sérült vagy nem"},
        {makeArchive(QStringLiteral("serult"), {QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")}, corruptDir), "sérült vagy nem"},
        {makeArchive(QStringLiteral("ures"), {QStringLiteral("gonosz.txt")}, work.filePath(QStringLiteral("kulso"))), "nincs adatbázis"},
        {work.filePath(QStringLiteral("kulso/gonosz.txt")), "nem a program adatmentése"},
        {QString(), "Nincs kiválasztott mentés."},
    };
    const auto before = fingerprint();
    for (const auto& c : cases) {
        dialogs.shown.clear();
        EXPECT_FALSE(restoreThroughTheWindow(c.archive)) << c.archive.toStdString();
        ASSERT_EQ(dialogs.shown.size(), 1) << c.archive.toStdString();
        EXPECT_TRUE(dialogs.shown.at(0).contains(QString::fromUtf8(c.says))) << dialogs.shown.at(0).toStdString();
        EXPECT_EQ(fingerprint(), before);
    }
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("gonosz.txt"))));
    EXPECT_EQ(restarts, 0);
}

TEST_F(BackupTest, RestoreWindowLeftWithoutChoosingChangesNothing)
{
    Tfvisszatoltes::chooser() = [](QWidget*, const QString&) { return QString(); };
    Tfvisszatoltes w;
    EXPECT_EQ(w.form()->edmenteskonyvtar->text(), platform::workPath(QStringLiteral("mentes")));
    w.BitBtn1Click();
    w.button1Click();
    EXPECT_FALSE(w.restored());
    EXPECT_TRUE(Database::instance().isOpen());
}

TEST_F(BackupTest, ExitBackupIsMadeOnceADayAndTheQuickBackupHasItsOwnName)
{
    backup_commands::exitBackup(nullptr);
    const QString exitArchive = backup::archivePath(QStringLiteral("A260310_fpsz50x"));
    ASSERT_TRUE(QFile::exists(exitArchive)) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "no message at exit";
    {
        QFile f(exitArchive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mark");
    }
    backup_commands::exitBackup(nullptr);
    QFile f(exitArchive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mark")) << "the second exit of the day makes no backup";

    backup_commands::quickBackup(nullptr);
    EXPECT_TRUE(QFile::exists(backup::archivePath(QStringLiteral("A260310_fpsz41x"))));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown.at(0), QStringLiteral("Az automatikus adatmentés elkészült.\rA260310_fpsz41x"));
    EXPECT_FALSE(settings().mentes_fut);
}

TEST_F(BackupTest, MendedFault_AFailedBackupIsReportedNotAnnouncedAsDone)
{
    QFile::remove(path(QStringLiteral("mentes.sh")));
    QFile script(path(QStringLiteral("mentes.sh")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("exit 4\n");
    script.close();
    backup_commands::quickBackup(nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.at(0).startsWith(QStringLiteral("Az adatmentés nem sikerült"))) << dialogs.shown.at(0).toStdString();
}

TEST_F(BackupTest, BackupHoldsOnlyCommittedWork)
{
    // Another writer is in the middle of saving an invoice: header written, items not yet.
    const QString conn = QStringLiteral("masik_iro");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        other.setDatabaseName(Database::instance().path());
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(other.transaction());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO mszkifej (KOD) VALUES ('2026-00002')")));
        const auto saved = backup::makeBackup(QStringLiteral("kozben"), 60000);
        ASSERT_TRUE(saved.ok) << saved.error.toStdString();
        other.rollback();
        other.close();
        QDir out(path(QStringLiteral("ki")));
        out.mkpath(QStringLiteral("."));
        ASSERT_EQ(QProcess::execute(QStringLiteral("tar"), {QStringLiteral("-xJf"), saved.archive, QStringLiteral("-C"), out.path()}), 0);
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn + QStringLiteral("2"));
        copy.setDatabaseName(out.filePath(QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")));
        ASSERT_TRUE(copy.open());
        QSqlQuery c(copy);
        ASSERT_TRUE(c.exec(QStringLiteral("SELECT COUNT(*) FROM mszkifej")) && c.next());
        EXPECT_EQ(c.value(0).toInt(), 1) << "the unfinished invoice is not in the backup";
        copy.close();
    }
    QSqlDatabase::removeDatabase(conn);
    QSqlDatabase::removeDatabase(conn + QStringLiteral("2"));
}

TEST(BackupChild, BackUpUntilKilled)
{
    const QString d = qEnvironmentVariable(kBackupChildDir);
    if (d.isEmpty())
        GTEST_SKIP() << "runs as the child process of KilledDuringABackupTheDatabaseStaysIntact";
    platform::setWorkDir(d);
    db::Schema::openWorkingDatabase(d);
    for (int i = 0;; ++i)
        backup::makeBackup(QStringLiteral("hurok%1").arg(i % 3), 60000);
}

TEST_F(BackupTest, KilledDuringABackupTheDatabaseStaysIntact)
{
    auto& d = Database::instance();
    db::Transaction t;
    for (int i = 0; i < 20000; ++i)
        d.exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV) VALUES (?, ?)"), {QString::number(i), QString(100, QLatin1Char('c'))});
    t.commit();
    const auto before = fingerprint();
    d.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kBackupChildDir), dir->path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=BackupChild.BackUpUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QThread::msleep(1500);
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));

    db::Schema::openWorkingDatabase(dir->path());
    EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(fingerprint(), before);
}

} // namespace
