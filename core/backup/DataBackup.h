#pragma once
#include <QDateTime>
#include <QString>
#include <memory>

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

class UnpackedTree;

struct Result {
    bool ok = false;
    QString archive;     // the archive written or checked
    QString error;       // why not, in Hungarian
    qint64 unpacked = 0; // a checked archive's tar stream in bytes
    // A checked archive: the private folder its data was unpacked and checked in, kept (and
    // locked) for as long as a copy of the result holds it.
    QString folder;
    std::shared_ptr<UnpackedTree> hold;
};

// A backup, a check or a restore in flight. It works beside the program (a thread of its own
// or "mentes.sh"); the program looks at it now and then and never waits for it.
class Job {
public:
    virtual ~Job() = default;
    // Moves the job on without waiting; true once it has ended, result() then says how.
    virtual bool poll() = 0;
    // How far it is, 0 to 1.
    virtual double progress() const = 0;
    const Result& result() const { return result_; }

protected:
    Result result_;
};

// Starts the archive of `name`: a consistent copy of the database as committed (taken by a
// connection of its own), the exchange folder and the small files, through "mentes.sh". Where the
// program has no database open (one it refused at the start), the file is archived as it lies.
std::unique_ptr<Job> startBackup(const QString& name, int timeoutMs = 10 * 60 * 1000);

// Starts the check of an archive, before anything is replaced: a regular file named like our
// backups, whose members are only plain files and folders of the program's data below the
// working directory, each named alike for every reader, none sparse, not more of them nor larger
// than the program's data can be or the disk can hold; then "mentes.sh" unpacks it into a private
// folder, and what it unpacked there is checked again itself: the same names and kinds, and a
// database SQLite finds intact.
std::unique_ptr<Job> startCheck(const QString& archive);

// Starts putting the checked data in place through "mentes.sh": the current database, exchange
// folder and small files are moved aside and the checked ones moved in, by renames on the working
// directory's disk, with a marker of how far it got. `savedBefore` is the backup of the data of
// before (named to the user should the restore stop half-way). The program's own invoice-data
// schema and its licence notice stay in the exchange folder. The program must have let go of the
// database. Until the script has ended, restoreInProgress() holds. Stopped half-way, the step is
// finished or undone at once (or by settleRestore() at the next start): the old data or the new
// data is whole.
std::unique_ptr<Job> startRestore(const Result& checked, const QString& savedBefore = {}, int timeoutMs = 10 * 60 * 1000);

// Waits for a job without an event loop (for callers without a window).
Result waitFor(Job& job);

// The same, waited for.
Result makeBackup(const QString& name, int timeoutMs = 10 * 60 * 1000);
Result checkArchive(const QString& archive);
Result restoreArchive(const Result& checked, const QString& savedBefore = {}, int timeoutMs = 10 * 60 * 1000);

// Starts the program again once this process (pid) has ended.
bool startRestart(qint64 pid, const QString& program);

// True while a restore script puts data in place in `workDir` (also one whose program has been
// killed meanwhile); `message` then says, in Hungarian, that the program cannot start yet.
bool restoreInProgress(const QString& workDir, QString* message = nullptr);

// What became of a restore that was stopped while it put its files in place.
struct Settled {
    enum class Data {
        Untouched, // no restore had begun
        Old,       // the data of before the restore is in place
        New,       // the archive's data is in place
        Unknown,   // its folder is gone: which data is in place cannot be told; the program goes on with it
        Missing,   // its folder is gone and no database is in place; the marker stays
        Stuck      // neither could be made whole; nothing was removed
    };
    Data data = Data::Untouched;
    QString message; // what the user is told, in Hungarian (empty when Untouched)
};
// Finishes (or, where it cannot, undoes) a restore that was stopped half-way, and removes what it
// set aside only once the new data is whole. Called at the start and after each restore script.
Settled settleRestore(const QString& workDir);

// Removes what a killed backup, check or restore left in "mentes": snapshots, unfinished
// archives, unpacked copies. What a script still running works on stays.
void removeLeftovers(const QString& workDir);

} // namespace backup
