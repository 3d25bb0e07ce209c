// The program on a file it may only read: it says so at start, leaves the file's permissions
// as its owner set them, and a save names the cause in Hungarian.
#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/Schema.h"
#include "core/db/Tadat.h"
#include "core/platform/WorkDir.h"
#include "app/Tfomenu.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace {

const char* const kReadOnlyDir = "VARNOLT_TEST_READONLY_WORKDIR";

// Runs only as the child of the test below, as a user who may only read the database (a
// program run by root could write any file): starts the main window, then saves a customer.
TEST(ReadOnlyChild, StartAndSave)
{
    const QString dir = qEnvironmentVariable(kReadOnlyDir);
    if (dir.isEmpty())
        GTEST_SKIP() << "runs as the child process of MendedFault_ReadOnlyDatabaseIsSaidAtStartAndKeepsItsPermissions";
    if (geteuid() == 0) {
        ASSERT_EQ(setgid(65534), 0);
        ASSERT_EQ(setuid(65534), 0);
    }
    platform::RecordingDialogs dialogs;
    platform::setDialogs(&dialogs);
    platform::setWorkDir(dir);
    QString error;
    {
        Tfomenu window;
        window.FormCreate();
        Tadat data;
        data.tugyfelek->open();
        data.tugyfelek->append();
        data.tugyfelek->setValue(QStringLiteral("KOD"), QStringLiteral("00042"));
        try {
            data.tugyfelek->post();
        } catch (const db::DbError& e) {
            error = e.message();
        }
    }
    db::Database::instance().close();
    for (const QString& box : dialogs.shown)
        std::printf("BOX:%s\n", box.simplified().toUtf8().constData());
    std::printf("ERROR:%s\n", error.simplified().toUtf8().constData());
    std::fflush(stdout);
    platform::setDialogs(nullptr);
}

TEST(DamagedDisk, MendedFault_ReadOnlyDatabaseIsSaidAtStartAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = QDir(dir.path()).filePath(db::Schema::fileName());
    db::Schema::openWorkingDatabase(dir.path());
    db::Database::instance().exec(QStringLiteral("INSERT INTO system (AKTEV, TULAJDONOS) VALUES ('2026', 'Próba Kft')"));
    db::Database::instance().close();
    // The user protects the file; the folder stays open to the program. Run by root, the
    // file is given to the user the child runs as.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    }
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::Permissions(0x7777)));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kReadOnlyDir), dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The child gives up root for another user; what the SQLite driver keeps of the refused
    // write is Qt's, and the sanitizer's leak check at its end would only report that. Memory
    // errors still end it.
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ReadOnlyChild.StartAndSave")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();

    EXPECT_TRUE(out.contains(QStringLiteral("BOX:Az adatbázis (%1) csak olvasható").arg(db::Schema::fileName())))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("ERROR:Az adatbázis csak olvasható, ezért a művelet nem történt meg.")))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("readonly"))) << out.toStdString();
    const QFile::Permissions ownerGroupOther(0x7077);
    EXPECT_EQ(QFileInfo(file).permissions() & ownerGroupOther, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther)
        << "the owner's read-only protection stays";
}

} // namespace
