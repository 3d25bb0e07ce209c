#include "core/backup/DataBackup.h"
#include "core/db/Database.h"
#include "core/platform/ChildProcess.h"
#include "core/platform/WorkDir.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace backup {

static QString sixDigits(const QDateTime& at) { return at.toString(QStringLiteral("yyMMdd")); }

QString backupName(const QDateTime& at)
{
    return QLatin1Char('m') + sixDigits(at) + QLatin1Char('_') + at.toString(QStringLiteral("HHmm"))
           + QStringLiteral("_fpsz41x");
}

QString quickBackupName(const QDateTime& at) { return QLatin1Char('A') + sixDigits(at) + QStringLiteral("_fpsz41x"); }

QString exitBackupName(const QDateTime& at) { return QLatin1Char('A') + sixDigits(at) + QStringLiteral("_fpsz50x"); }

bool isValidName(const QString& name)
{
    static const QRegularExpression rx(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return rx.match(name).hasMatch();
}

QString archivePath(const QString& name)
{
    return platform::workPath(QStringLiteral("mentes/backup-") + name + QStringLiteral(".tar.xz"));
}

Result makeBackup(const QString& name, int timeoutMs)
{
    Result r;
    if (!isValidName(name)) {
        r.error = QStringLiteral("A mentési azonosító (\"%1\") csak betűt, számjegyet, \"_\" és \"-\" jelet "
                                 "tartalmazhat.").arg(name);
        return r;
    }
    const QString folder = platform::workPath(QStringLiteral("mentes"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString snapDir = folder + QStringLiteral("/.snapshot-") + name;
    QDir(snapDir).removeRecursively();
    if (!QDir().mkpath(snapDir)) {
        r.error = QStringLiteral("A mentés mappája nem hozható létre: %1").arg(snapDir);
        return r;
    }
    const QString snapshot = snapDir + QLatin1Char('/') + QFileInfo(db::Database::instance().path()).fileName();
    try {
        // VACUUM INTO copies what is committed, consistently, whatever the program is doing.
        db::Database::instance().exec(QStringLiteral("VACUUM INTO ?"), {snapshot});
    } catch (const db::DbError& e) {
        QDir(snapDir).removeRecursively();
        r.error = QStringLiteral("Az adatbázis másolata nem készült el: %1").arg(e.message());
        return r;
    }
    const QString archive = archivePath(name);
    const auto run = platform::ChildProcess::run(QStringLiteral("./mentes.sh"), {name, QStringLiteral("backup")},
                                                 QStringLiteral("hiba.txt"), timeoutMs);
    QDir(snapDir).removeRecursively();
    if (!run.started) {
        r.error = QStringLiteral("A mentő program (mentes.sh) nem indítható el.");
        return r;
    }
    if (!run.finished) {
        r.error = QStringLiteral("Az adatmentés nem fejeződött be időben.");
        return r;
    }
    const QFileInfo fi(archive);
    if (run.exitCode != 0 || !fi.isFile() || fi.size() == 0) {
        r.error = QStringLiteral("Az adatmentés nem sikerült (mentes.sh: %1). Részletek: hiba.txt").arg(run.exitCode);
        return r;
    }
    QFile::setPermissions(archive, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    r.ok = true;
    r.archive = archive;
    return r;
}

} // namespace backup
