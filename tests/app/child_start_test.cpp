// The program started in a process of its own, as the user meets it: on a damaged, read-only or
// full disk (what the boxes say, in Hungarian with the cause, and what is left on the disk) and
// on a screen of a given size. A full disk is the child's file size limit (no write finds room,
// whoever runs it) together with a stand-in for the free-space query that says so.
#include "TestEnv.h"
#include "app/Startup.h"
#include "app/Tfomenu.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/platform/DiskSpace.h"
#include "core/platform/InstanceLock.h"
#include "core/platform/WorkDir.h"
#include "core/settings/Settings.h"
#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const char* const kCase = "VARNOLT_TEST_DISK_CASE";
const char* const kDir = "VARNOLT_TEST_DISK_DIR";

// From here on no write of this process finds room, and the disk says it is full.
void fillTheDisk()
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit none{};
    getrlimit(RLIMIT_FSIZE, &none);
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
    platform::setBytesAvailableProbe([](const QString&) { return qint64(0); });
}

// Every page after the first overwritten, as a damaged disk would leave the file.
void damage(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return;
    const qint64 page = 4096;
    for (qint64 at = page; at < f.size(); at += page) {
        f.seek(at);
        f.write(QByteArray(int(page), '\xA5'));
    }
}

// The child: one case of the program's start or exit; the boxes it showed go to the output.
TEST(StartChild, Run)
{
    const QString which = qEnvironmentVariable(kCase);
    if (which.isEmpty())
        GTEST_SKIP() << "runs as the child process of the StartInChild tests";
    const QString dir = qEnvironmentVariable(kDir);
    platform::RecordingDialogs dialogs;
    dialogs.defaultAnswer = false; // a restore offered is not taken
    platform::setDialogs(&dialogs);
    platform::setWorkDir(dir);
    if (which == QLatin1String("leave-lock")) {
        // A program that died holding its lock: the file stays with its process id.
        QString message;
        auto lock = platform::InstanceLock::acquire(dir, &message);
        std::fflush(stdout);
        _exit(lock ? 0 : 3);
    }
    if (which == QLatin1String("lock")) {
        fillTheDisk();
        QString message;
        auto lock = platform::InstanceLock::acquire(dir, &message);
        std::printf("LOCK:%s\n", lock ? "taken" : message.simplified().toUtf8().constData());
    } else if (which == QLatin1String("readonly")) {
        // As a user who may only read the file (root could write any file).
        if (geteuid() == 0) {
            ASSERT_EQ(setgid(65534), 0);
            ASSERT_EQ(setuid(65534), 0);
        }
        auto started = startVarnolt();
        std::printf("STARTED:%d\n", started ? 1 : 0);
        if (started) {
            std::printf("OWNER:%s\n", settings().tulajdonos.toUtf8().constData());
            db::Dataset customers(QStringLiteral("ugyfelek"));
            customers.open();
            std::printf("CUSTOMERS:%d\n", customers.recordCount());
            customers.append();
            customers.setValue(QStringLiteral("KOD"), QStringLiteral("00042"));
            try {
                customers.post();
            } catch (const db::DbError& e) {
                dialogs.error(e.message());
            }
            customers.close();
            started->mainWindow->close();
            started.reset();
        }
    } else if (which == QLatin1String("settings-window")) {
        // The settings window as "Beállítás" opens it over the main window, on a 1 280 × 1 024 screen.
        setUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        auto started = startVarnolt();
        if (started) {
            const QRect screen = started->mainWindow->screen()->availableGeometry();
            std::printf("SCREEN:%d,%d,%d,%d\n", screen.x(), screen.y(), screen.width(), screen.height());
            QTimer::singleShot(500, [] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (w->inherits("Tregisztracio2") && w->isVisible()) {
                        const QRect f = w->frameGeometry();
                        std::printf("WINDOW:%d,%d,%d,%d\n", f.x(), f.y(), f.width(), f.height());
                        w->close();
                    }
                }
            });
            started->mainWindow->BitBtn2Click();
            started.reset();
        }
    } else if (which == QLatin1String("start")) {
        auto started = startVarnolt();
        std::printf("STARTED:%d\n", started ? 1 : 0);
        started.reset();
    } else if (which == QLatin1String("exit-full") || which == QLatin1String("exit-damaged")) {
        auto started = startVarnolt();
        std::printf("STARTED:%d\n", started ? 1 : 0);
        if (started) {
            if (which == QLatin1String("exit-full"))
                fillTheDisk();
            else
                damage(QDir(dir).filePath(db::Schema::fileName()));
            started->mainWindow->close(); // the exit backup
            started.reset();
        }
    }
    db::Database::instance().close();
    for (const QString& box : dialogs.shown)
        std::printf("BOX:%s\n", box.simplified().toUtf8().constData());
    for (const QString& question : dialogs.asked)
        std::printf("ASK:%s\n", question.simplified().toUtf8().constData());
    std::fflush(stdout);
    platform::setDialogs(nullptr);
    settings() = AppSettings{};
}

class StartInChild : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString database() const { return path(db::Schema::fileName()); }

    // A working directory as the program left it: its database with the settings row, and the
    // backup script.
    void preparedWorkDir()
    {
        db::Schema::openWorkingDatabase(dir.path());
        db::Database::instance().exec(QStringLiteral("INSERT INTO system (AKTEV, TULAJDONOS) VALUES ('2026', 'Próba Kft')"));
        db::Database::instance().close();
        QFile script(path(QStringLiteral("mentes.sh")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
    }

    // The output of the child run for `which`: its "BOX:" and other lines.
    QString run(const char* which, int* exitCode = nullptr, const QString& platform = QStringLiteral("offscreen"))
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kCase), QString::fromLatin1(which));
        env.insert(QString::fromLatin1(kDir), dir.path());
        // A child that gives up root or finds no room for a write leaves in Qt's SQLite driver
        // what the refused statement held; the sanitizer's leak check at its end would report
        // only that. Memory errors still end it.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(env);
        // The test programs choose their platform themselves; an argument still overrides it.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StartChild.Run"), QStringLiteral("-platform"), platform});
        EXPECT_TRUE(child.waitForFinished(60000));
        if (exitCode)
            *exitCode = child.exitCode();
        else
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        return QString::fromUtf8(child.readAllStandardOutput());
    }

    // No English of the database or the system reaches the user.
    static void expectHungarianOnly(const QString& out)
    {
        for (const char* english : {"no such table",
                                    "database or disk is full",
                                    "disk image is malformed",
                                    "disk I/O error",
                                    "file is not a database",
                                    "readonly"})
            EXPECT_FALSE(out.contains(QLatin1String(english))) << english << "\n" << out.toStdString();
    }

    QTemporaryDir dir;
};

TEST_F(StartInChild, MendedFault_EmptyDatabaseFileIsRefusedInHungarianAndLeftUntouched)
{
    QFile empty(database());
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const QString out = run("start");
    EXPECT_TRUE(out.contains(QStringLiteral("STARTED:0"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("ASK:Az adatbázis (%1) nem nyitható meg. Az adatbázisfájl (%1) üres (0 bájt)")
                                 .arg(db::Schema::fileName())))
        << out.toStdString();
    expectHungarianOnly(out);
    EXPECT_EQ(QFileInfo(database()).size(), 0) << "nothing is written into a file that did not open";
}

TEST_F(StartInChild, MendedFault_DatabaseWithoutTheProgramsTablesIsRefusedAndLeftUntouched)
{
    // A file that SQLite opens but that holds none of the program's tables (an unrelated or
    // half-restored database).
    {
        db::Database::instance().open(database());
        db::Database::instance().exec(QStringLiteral("CREATE TABLE jegyzet (szoveg TEXT)"));
        db::Database::instance().close();
    }
    const QByteArray before = [&] {
        QFile f(database());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString out = run("start");
    EXPECT_TRUE(out.contains(QStringLiteral("STARTED:0"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("hiányzik a program system, cikktorzs"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Megnyitja most az „Adatmentések visszatöltése” ablakot?"))) << out.toStdString();
    expectHungarianOnly(out);
    QFile f(database());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "nothing is written into it";
}

// A promised read-only run is one: it starts also where the start would have written its
// settings row, the registers read, and a save is refused with the one message that says why.
TEST_F(StartInChild, MendedFault_ReadOnlyDatabaseWithoutItsSettingsRowRunsReadOnly)
{
    db::Schema::openWorkingDatabase(dir.path());
    db::Database::instance().exec(QStringLiteral("DELETE FROM system"));
    db::Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES ('00001', 'Meglévő vevő')"));
    db::Database::instance().close();
    if (geteuid() == 0) {
        ASSERT_EQ(chown(QFile::encodeName(database()).constData(), 65534, 65534), 0);
    }
    ASSERT_TRUE(QFile::setPermissions(database(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::Permissions(0x7777)));
    const QByteArray before = [&] {
        QFile f(database());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const QString out = run("readonly");
    EXPECT_TRUE(out.contains(QStringLiteral("STARTED:1"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("BOX:Az adatbázis (%1) csak olvasható").arg(db::Schema::fileName())))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("OWNER:Demó KFT"))) << "the demonstration settings, in memory";
    EXPECT_TRUE(out.contains(QStringLiteral("CUSTOMERS:1"))) << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("BOX:")), 2) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("BOX:Az adatbázis csak olvasható, ezért a művelet nem történt meg.")))
        << out.toStdString();
    expectHungarianOnly(out);
    QFile f(database());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "the file is as it was";
}

TEST_F(StartInChild, MendedFault_StaleLockOnAFullDiskSaysTheDiskIsFullNotThatTheProgramRuns)
{
    int code = -1;
    run("leave-lock", &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(QFileInfo::exists(path(platform::InstanceLock::fileName()))) << "the dead program's lock stays";
    const QString out = run("lock");
    EXPECT_TRUE(out.contains(QStringLiteral("LOCK:Megtelt a lemez, amelyen a munkakönyvtár"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("már fut"))) << out.toStdString();
}

TEST_F(StartInChild, MendedFault_ExitBackupOnAFullOrDamagedDiskSaysTheCauseInHungarianAndLeavesNoSnapshot)
{
    const struct {
        const char* which;
        const char* says;
    } cases[] = {
        {"exit-full", "Az adatbázis másolata nem készült el: megtelt a lemez"},
        {"exit-damaged", "Az adatbázis másolata nem készült el: az adatbázisfájl (%1) sérült"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        QDir(path(QStringLiteral("mentes"))).removeRecursively();
        QFile::remove(database());
        preparedWorkDir();
        const QString out = run(c.which);
        EXPECT_TRUE(out.contains(QStringLiteral("STARTED:1"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("BOX:")
                                 + QString::fromUtf8(c.says).replace(QStringLiteral("%1"), db::Schema::fileName())))
            << out.toStdString();
        expectHungarianOnly(out);
        EXPECT_TRUE(
            QDir(path(QStringLiteral("mentes"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << "no snapshot or archive is left of the failed backup";
    }
}

// Every window opens whole on a 1 280 × 1 024 screen; the settings window, centred over the
// main window before its fields had widened it, ran past the right edge with its "Rendben".
TEST_F(StartInChild, MendedFault_SettingsWindowOpensWholeOnA1280By1024Screen)
{
    preparedWorkDir();
    QFile config(path(QStringLiteral("screen.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"screens": [{"name": "kepernyo", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
                 R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    const QString out = run("settings-window", nullptr, QStringLiteral("offscreen:configfile=") + config.fileName());
    ASSERT_TRUE(out.contains(QStringLiteral("SCREEN:0,0,1280,1024"))) << out.toStdString();
    const int at = out.indexOf(QStringLiteral("WINDOW:"));
    ASSERT_GE(at, 0) << out.toStdString();
    const QStringList g = out.mid(at + 7).section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(','));
    ASSERT_EQ(g.size(), 4);
    const QRect frame(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt());
    EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(frame)) << out.toStdString();
}

} // namespace
