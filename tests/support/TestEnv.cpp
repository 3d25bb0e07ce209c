#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include <QCoreApplication>
#include <QDir>
#include <QLocale>

void DbTest::SetUp()
{
    dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir->isValid());
    platform::setWorkDir(dir->path());
    platform::setDialogs(&dialogs);
    platform::setClock(&clock);
    db::Schema::openWorkingDatabase(dir->path());
}

void DbTest::TearDown()
{
    db::Database::instance().close();
    platform::setDialogs(nullptr);
    platform::setClock(nullptr);
    dir.reset();
}

QString DbTest::path(const QString& relative) const
{
    return QDir(dir->path()).filePath(relative);
}

QString DbTest::sharedDir()
{
    return authorityFilesDir();
}

QString authorityFilesDir()
{
    const QString shared = qEnvironmentVariable("VARNOLT_SHARED_DIR", QStringLiteral(VARNOLT_SHARED_DIR));
    const QDir d(shared + QStringLiteral("/authority-2.0"));
    return d.exists() ? d.absolutePath() : QString();
}

void initTestEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
}
