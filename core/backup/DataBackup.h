#pragma once
#include <QDateTime>
#include <QString>

namespace backup {

// Names of the backups: "m" + yyMMdd + "_" + HHmm + "_fpsz41x" from the window, "A" + yyMMdd
// + "_fpsz41x" for the quick backup, "A" + yyMMdd + "_fpsz50x" for the exit backup.
QString backupName(const QDateTime& at);
QString quickBackupName(const QDateTime& at);
QString exitBackupName(const QDateTime& at);
// Only the program's own kind of names reach the script and the file system.
bool isValidName(const QString& name);
// "mentes/backup-<name>.tar.xz" under the working directory.
QString archivePath(const QString& name);

struct Result {
    bool ok = false;
    QString archive;   // the archive written
    QString error;     // why not, in Hungarian
};

// Makes the archive of `name`: a consistent copy of the database (committed data only) and
// the exchange folder, through "mentes.sh". Waits for the script and checks its outcome.
Result makeBackup(const QString& name, int timeoutMs = 10 * 60 * 1000);

// Checks an archive before anything is replaced: a regular file named like our backups,
// members only below the working directory, and a database inside that SQLite finds intact.
Result checkArchive(const QString& archive);

// Puts the data of a checked archive back through "mentes.sh" and waits for it. The program
// must have let go of the database before.
Result restoreArchive(const QString& archive, int timeoutMs = 10 * 60 * 1000);

// Starts the program again once this process (pid) has ended.
bool startRestart(qint64 pid, const QString& program);

} // namespace backup
