/*
 * Checks that a customer posted through the running program is still in the database after the
 * process is killed. The test binary starts itself again as a child, and the gtest filter selects
 * the child test. The working directory reaches the child through an environment variable, and
 * without it the child test skips. The child posts one customer and aborts. Only after the child
 * has ended does the parent open the database file and read back the customer row and the single
 * system row.
 */
#include "TestEnv.h"
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/platform/WorkDir.h"
#include "app/Tfomenu.h"
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

const char* const kChildDir = "VARNOLT_TEST_CHILD_WORKDIR";

// Runs only as the child of the test below: starts the program's main window on the given
// working directory, adds a customer through the data module and dies without closing anything.
TEST(DurabilityChild, StartPostAndDie)
{
    const QString dir = qEnvironmentVariable(kChildDir);
    if (dir.isEmpty())
        GTEST_SKIP() << "runs as the child process of RegisterChangeSurvivesAKilledProcess";
    platform::RecordingDialogs dialogs;
    platform::setDialogs(&dialogs);
    platform::setWorkDir(dir);
    Tfomenu window;
    window.FormCreate();
    Tadat data;
    data.tugyfelek->open();
    data.tugyfelek->append();
    data.tugyfelek->setValue(QStringLiteral("KOD"), QStringLiteral("00042"));
    data.tugyfelek->setValue(QStringLiteral("NEV1"), QStringLiteral("Túlélő Kft"));
    data.tugyfelek->post();
    // Ends the process with no destructors run and nothing closed, so only what post() has already
    // written to the file can survive.
    std::abort();
}

TEST(Durability, RegisterChangeSurvivesAKilledProcess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildDir), dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DurabilityChild.StartPostAndDie")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // A crash exit shows that the child reached the abort. A skipped or failed child would exit
    // normally.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();

    auto& database = db::Database::instance();
    // Opens the database file by its name in the child's directory, the file the child's start
    // wrote.
    database.open(QDir(dir.path()).filePath(QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")));
    EXPECT_EQ(database.scalar(QStringLiteral("SELECT NEV1 FROM ugyfelek WHERE KOD=?"), {QStringLiteral("00042")}).toString(),
              QStringLiteral("Túlélő Kft"));
    EXPECT_EQ(database.scalar(QStringLiteral("SELECT count(*) FROM system")).toInt(), 1)
        << "the demonstration row of that start is kept as well";
    database.close();
}

} // namespace
