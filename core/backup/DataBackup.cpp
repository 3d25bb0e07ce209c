#include "core/backup/DataBackup.h"
#include "core/db/Database.h"
#include "core/platform/ChildProcess.h"
#include "core/platform/WorkDir.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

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
        r.error = QStringLiteral("A mentési azonosító (\"%1\") csak ékezet nélküli betűt, számjegyet, \"_\" és \"-\" jelet "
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

static QString databaseFileName()
{
    const QString open = db::Database::instance().path();
    return open.isEmpty() ? QStringLiteral("szamla_fp_5_0_0_2020_utf8.db") : QFileInfo(open).fileName();
}

static bool runTar(const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.setProgram(QStringLiteral("tar"));
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(5000) || !p.waitForFinished(5 * 60 * 1000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

Result checkArchive(const QString& archive)
{
    Result r;
    const QFileInfo fi(archive);
    static const QRegularExpression nameRx(QStringLiteral("^backup-[A-Za-z0-9_-]{1,64}\\.tar\\.xz$"));
    if (archive.trimmed().isEmpty()) {
        r.error = QStringLiteral("Nincs kiválasztott mentés.");
        return r;
    }
    if (!fi.exists() || !fi.isFile() || fi.isSymLink()) {
        r.error = QStringLiteral("A mentés nem található: %1").arg(archive);
        return r;
    }
    if (!nameRx.match(fi.fileName()).hasMatch()) {
        r.error = QStringLiteral("A(z) \"%1\" nem a program adatmentése (backup-<név>.tar.xz).").arg(fi.fileName());
        return r;
    }
    QByteArray listing;
    if (!runTar({QStringLiteral("-tJf"), fi.absoluteFilePath()}, &listing)) {
        r.error = QStringLiteral("A mentés nem olvasható (sérült vagy nem tar.xz archívum).");
        return r;
    }
    const QString dbName = databaseFileName();
    bool hasDb = false;
    for (const QString& m : QString::fromUtf8(listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString member = m;
        if (member.startsWith(QLatin1String("./")))
            member = member.mid(2);
        if (member.startsWith(QLatin1Char('/')) || member.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
            r.error = QStringLiteral("A mentés a munkakönyvtáron kívülre is írna (\"%1\"), ezért nem tölthető vissza.")
                          .arg(m);
            return r;
        }
        if (member == dbName)
            hasDb = true;
    }
    if (!hasDb) {
        r.error = QStringLiteral("A mentésben nincs adatbázis (%1).").arg(dbName);
        return r;
    }
    QTemporaryDir tmp;
    if (!tmp.isValid() || !runTar({QStringLiteral("-xJf"), fi.absoluteFilePath(), QStringLiteral("-C"), tmp.path(),
                                   QStringLiteral("--no-same-owner"), dbName})) {
        r.error = QStringLiteral("A mentésből az adatbázis nem bontható ki.");
        return r;
    }
    const QString conn = QStringLiteral("varnolt_restore_check");
    bool intact = false;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        c.setDatabaseName(tmp.filePath(dbName));
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (c.open()) {
            QSqlQuery q(c);
            intact = q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next()
                     && q.value(0).toString() == QLatin1String("ok");
            QSqlQuery t(c);
            intact = intact && t.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'system'"))
                     && t.next() && t.value(0).toInt() == 1;
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    if (!intact) {
        r.error = QStringLiteral("A mentésben lévő adatbázis sérült vagy nem a program adatbázisa, ezért nem tölthető vissza.");
        return r;
    }
    r.ok = true;
    r.archive = fi.absoluteFilePath();
    return r;
}

Result restoreArchive(const QString& archive, int timeoutMs)
{
    Result r;
    const auto run = platform::ChildProcess::run(QStringLiteral("./mentes.sh"), {archive, QStringLiteral("restore")},
                                                 QStringLiteral("hiba.txt"), timeoutMs);
    if (!run.started) {
        r.error = QStringLiteral("A mentő program (mentes.sh) nem indítható el.");
        return r;
    }
    if (!run.finished || run.exitCode != 0) {
        r.error = QStringLiteral("Az adatok visszatöltése nem sikerült (mentes.sh: %1). Részletek: hiba.txt")
                      .arg(run.finished ? run.exitCode : -1);
        return r;
    }
    r.ok = true;
    r.archive = archive;
    return r;
}

bool startRestart(qint64 pid, const QString& program)
{
    return platform::ChildProcess::startDetached(QStringLiteral("./mentes.sh"),
                                                 {QStringLiteral("restart"), QString::number(pid), program},
                                                 QStringLiteral("hiba.txt"));
}

} // namespace backup
