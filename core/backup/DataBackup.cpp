/*
 * Runs the program's data backups and restores as jobs that a caller moves on through poll(). A
 * BackupJob copies the database on a worker thread into a locked snapshot folder under "mentes",
 * then has mentes.sh pack it into an archive. A RestoreJob takes the restore lock, writes a marker
 * and has mentes.sh swap the data in; settleRestore() then decides which data stands. The blocking
 * wrappers drive either job through waitFor(). removeLeftovers() clears what killed jobs left,
 * sparing anything a running script or check still holds locked.
 */
#include "core/backup/DataBackup.h"
#include "core/backup/FileLock.h"
#include "core/backup/RestoreFiles.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/ChildProcess.h"
#include "core/platform/DiskSpace.h"
#include "core/platform/WorkDir.h"
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace backup {

static QString sixDigits(const QDateTime& at) { return at.toString(QStringLiteral("yyMMdd")); }

QString backupName(const QDateTime& at)
{
    return QLatin1Char('m') + sixDigits(at) + QLatin1Char('_') + at.toString(QStringLiteral("HHmm")) + QStringLiteral("_fpsz41x");
}

QString quickBackupName(const QDateTime& at) { return QLatin1Char('A') + sixDigits(at) + QStringLiteral("_fpsz41x"); }

QString exitBackupName(const QDateTime& at) { return QLatin1Char('A') + sixDigits(at) + QStringLiteral("_fpsz50x"); }

// The 1 to 64 plain characters let the name go into file names and the script's arguments without
// quoting. "a b" fails on the space, and an empty name fails on the lower bound.
bool isValidName(const QString& name)
{
    static const QRegularExpression rx(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return rx.match(name).hasMatch();
}

// Does not validate `name` itself; BackupJob checks it with isValidName() before calling this.
QString archivePath(const QString& name)
{
    return platform::workPath(QStringLiteral("mentes/backup-") + name + QStringLiteral(".tar.xz"));
}

// Turns the last "tar: N" line of a progress file into bytes at 10240 bytes per record, so "tar:
// 3" gives 30720. A missing file or one with no such line gives 0, which progress() reads as
// nothing packed yet.
qint64 tarBytes(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Only the last 4096 bytes are read: the file grows while the script runs, and the newest
    // count is at its end.
    if (f.size() > 4096)
        f.seek(f.size() - 4096);
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->startsWith("tar: "))
            continue;
        bool ok = false;
        const qint64 records = it->mid(5).trimmed().toLongLong(&ok);
        if (ok)
            return records * 10240;
    }
    return 0;
}

namespace {

const QString kScript = QStringLiteral("./mentes.sh");
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString backupFolder() { return platform::workPath(QStringLiteral("mentes")); }
QString restoreLockPath(const QString& workDir) { return QDir(workDir).filePath(QStringLiteral(".visszatoltes.lock")); }

// A plain file counts its own size and anything else that is not a folder counts 0. Hidden and
// system files below a folder are included.
qint64 treeSize(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isDir())
        return fi.isFile() ? fi.size() : 0;
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// Why SQLite could not make the copy, in the user's words: the cause and what to do.
QString copyFailureText(sqlite3* h)
{
    // A null handle means sqlite3_open_v2 could not allocate a connection at all.
    if (!h)
        return QStringLiteral("nincs elég memória a másoláshoz.");
    // Masks the extended code down to its primary code: SQLITE_IOERR_WRITE (778) & 0xff gives 10,
    // SQLITE_IOERR.
    int code = sqlite3_extended_errcode(h) & 0xff;
    // A write refused for want of room comes as an I/O error unless the disk itself said "full".
    if (code == SQLITE_IOERR && platform::isNoRoomError(sqlite3_system_errno(h)))
        code = SQLITE_FULL;
    switch (code) {
    case SQLITE_FULL:
        return QStringLiteral("megtelt a lemez, a másolat nem fér el a munkakönyvtár \"mentes\" mappájában. "
                              "Szabadítson fel helyet a lemezen, majd mentsen újra.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("az adatbázisfájl (%1) sérült, ezért nem menthető. Töltse vissza a legutóbbi "
                              "adatmentést (Adatmentések, Betöltés).")
            .arg(db::Schema::fileName());
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("az adatbázist egy másik program zárolja. Próbálja újra később.");
    case SQLITE_IOERR:
        return QStringLiteral("a lemez olvasása vagy írása nem sikerült (lemezhiba).");
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("az adatbázisfájl vagy a \"mentes\" mappa nem olvasható, illetve nem írható.");
    default:
        return QStringLiteral("az adatbázis-kezelő %1-es hibakóddal megállt.").arg(code);
    }
}

// A consistent copy of what is committed in `from`, through a connection of its own (so it
// runs on any thread and never sees the program's unfinished work). Empty, or why not.
QString copyCommitted(const QString& from, const QString& to)
{
    sqlite3* h = nullptr;
    // The connection is read-only and its own, so it copies only what is committed.
    int rc = sqlite3_open_v2(QFile::encodeName(from).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        // The 5 s busy timeout waits out a writer's lock instead of failing at once.
        sqlite3_busy_timeout(h, 5000);
        sqlite3_stmt* st = nullptr;
        // VACUUM INTO writes a fresh copy of the database to the file bound as ?1. Binding the
        // target keeps the path out of the SQL text, and SQLITE_TRANSIENT makes SQLite take its
        // own copy of the bytes.
        rc = sqlite3_prepare_v2(h, "VACUUM INTO ?1", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray target = to.toUtf8();
            sqlite3_bind_text(st, 1, target.constData(), int(target.size()), SQLITE_TRANSIENT);
            // Any end other than SQLITE_DONE is failure; the text still comes from the handle's
            // own error code.
            rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        }
        QString error = rc == SQLITE_OK ? QString() : copyFailureText(h);
        sqlite3_finalize(st);
        sqlite3_close(h);
        if (!error.isEmpty())
            QFile::remove(to); // what a refused copy wrote is no backup
        return error;
    }
    // sqlite3_open_v2 can hand back a handle that carries the error, so its text is read before
    // the handle is closed.
    QString error = copyFailureText(h);
    sqlite3_close(h);
    return error;
}

// A backup: the snapshot on a thread of its own, then "mentes.sh NAME backup". The snapshot
// folder is locked for as long as the script runs, so no clean-up takes it from under the script.
class BackupJob : public Job {
public:
    // start() runs here; a refusal leaves the phase at Done, so the first poll() already returns
    // true.
    BackupJob(const QString& name, int timeoutMs) : name_(name), timeoutMs_(timeoutMs) { start(); }
    // The worker captures `this`, so it must be joined before any member goes. The snapshot is
    // removed only if it was never handed to the script.
    ~BackupJob() override
    {
        if (worker_.joinable())
            worker_.join();
        if (phase_ == Phase::Snapshot)
            QDir(snapDir_).removeRecursively();
    }

    bool poll() override
    {
        if (phase_ == Phase::Snapshot) {
            // The acquire load pairs with the worker's release store, so copyError_ is visible
            // once copied_ reads true.
            if (!copied_.load(std::memory_order_acquire))
                return false;
            // The worker stores the flag as its last step, so this join does not wait long.
            worker_.join();
            if (!copyError_.isEmpty())
                return fail(QStringLiteral("Az adatbázis másolata nem készült el: %1").arg(copyError_));
            startScript();
        }
        if (phase_ == Phase::Script) {
            int exitCode = -1;
            if (script_->finished(&exitCode))
                return scriptEnded(exitCode);
            // The timeout counts only from the script's start; the snapshot copy is not included.
            // The unfinished archive is removed with the ".part" suffix.
            if (clock_.hasExpired(timeoutMs_)) {
                script_->kill();
                script_->wait(2000);
                QFile::remove(archivePath(name_) + QStringLiteral(".part"));
                return fail(QStringLiteral("Az adatmentés nem fejeződött be időben."));
            }
            return false;
        }
        return true;
    }

    double progress() const override
    {
        // The snapshot is the first 10 % and the script the other 90 %. With inputSize_ 1 024 000
        // 000 and "tar: 50000" (512 000 000 bytes), progress is 0.1 + 0.9 × 0.5 = 0.55. qMin caps
        // the ratio at 1, since the tar stream also carries headers, and qMax avoids dividing by
        // zero.
        switch (phase_) {
        case Phase::Snapshot:
            return dbSize_ > 0 ? 0.1 * qMin(1.0, double(QFileInfo(snapshot_).size()) / double(dbSize_)) : 0.0;
        case Phase::Script:
            return 0.1
                + 0.9 * qMin(1.0, double(tarBytes(snapDir_ + QStringLiteral("/haladas"))) / double(qMax<qint64>(1, inputSize_)));
        default:
            return 1.0;
        }
    }

private:
    enum class Phase { Snapshot, Script, Done };

    // Returns true so that poll() can return it as "ended". It can be called before snapDir_ is
    // set.
    bool fail(const QString& error)
    {
        if (!snapDir_.isEmpty())
            QDir(snapDir_).removeRecursively();
        lock_.reset();
        result_.error = error;
        phase_ = Phase::Done;
        return true;
    }

    void start()
    {
        // Validated first, because the name goes into paths and the script's arguments.
        if (!isValidName(name_)) {
            fail(QStringLiteral("A mentési azonosító (\"%1\") csak ékezet nélküli betűt, számjegyet, \"_\" és \"-\" jelet "
                                "tartalmazhat.")
                     .arg(name_));
            return;
        }
        // A database the start refused is saved as it lies: it is the user's all the same.
        const bool open = db::Database::instance().isOpen();
        const QString source = open ? db::Database::instance().path() : platform::workPath(db::Schema::fileName());
        const QString folder = backupFolder();
        QDir().mkpath(folder);
        // The "mentes" folder is kept readable, writable and searchable by the owner only.
        QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner);
        // Run before the check below: an unlocked snapshot of this name is removed here, so one
        // that still exists afterwards is held by a running script.
        removeLeftovers(platform::workDir());
        const QString dir = folder + QStringLiteral("/.snapshot-") + name_;
        if (QFileInfo::exists(dir)) {
            // Not a leftover: a script started for this name before is still working on it.
            fail(QStringLiteral("A(z) \"%1\" nevű mentés egy korábbi indítása még dolgozik; várja meg a végét.").arg(name_));
            return;
        }
        // The lock is taken on the snapshot folder itself and kept in lock_ until the archive is
        // done or the job fails.
        if (!QDir().mkpath(dir) || !(lock_ = FileLock::tryTake(dir))) {
            fail(QStringLiteral("A mentés mappája nem hozható létre: %1").arg(dir));
            return;
        }
        snapDir_ = dir;
        snapshot_ = dir + QLatin1Char('/') + QFileInfo(source).fileName();
        dbSize_ = QFileInfo(source).size();
        phase_ = Phase::Snapshot;
        // Without an open database the file is copied as it lies. A source that does not exist
        // gives no error and no snapshot file.
        worker_ = std::thread([this, source, open] {
            if (open)
                copyError_ = copyCommitted(source, snapshot_);
            else if (QFileInfo::exists(source) && !QFile::copy(source, snapshot_))
                copyError_ = QStringLiteral("az adatbázisfájl nem olvasható.");
            copied_.store(true, std::memory_order_release);
        });
    }

    void startScript()
    {
        // This sum is the denominator of the script phase's progress.
        inputSize_ = QFileInfo(snapshot_).size() + treeSize(platform::workPath(QStringLiteral("xml_most")));
        script_ = platform::ChildProcess::start(
            kScript, {name_, QStringLiteral("backup")}, QStringLiteral("hiba.txt"), lock_->descriptor());
        if (!script_->started()) {
            fail(QStringLiteral("A mentő program (mentes.sh) nem indítható el."));
            return;
        }
        // The clock starts only here, so the timeout covers the script alone.
        clock_.start();
        phase_ = Phase::Script;
    }

    bool scriptEnded(int exitCode)
    {
        const QString archive = archivePath(name_);
        const QFileInfo fi(archive);
        // Success needs exit code 0 and a non-empty regular file at the final archive path.
        if (exitCode != 0 || !fi.isFile() || fi.size() == 0)
            return fail(QStringLiteral("Az adatmentés nem sikerült: %1").arg(scriptReason(exitCode)));
        // The snapshot is removed while still locked, so no other start or clean-up takes it for a
        // leftover halfway through.
        QDir(snapDir_).removeRecursively();
        lock_.reset();
        QFile::setPermissions(archive, kOwnerOnly);
        result_.ok = true;
        result_.archive = archive;
        phase_ = Phase::Done;
        return true;
    }

    const QString name_;
    const int timeoutMs_;
    // Starts at Done so that a refused start reports progress 1.0 and ends at the first poll().
    Phase phase_ = Phase::Done;
    QString snapDir_;
    QString snapshot_;
    qint64 dbSize_ = 0;
    qint64 inputSize_ = 0;
    std::unique_ptr<FileLock> lock_;
    std::thread worker_;
    std::atomic<bool> copied_{false};
    // Written only by the worker and read only after the join.
    QString copyError_;
    std::unique_ptr<platform::ChildProcess::Running> script_;
    QElapsedTimer clock_;
};

// The invoice-data schema and its licence notice belong to the program: the ones in the
// working directory's exchange folder go in place of an archive's (an earlier edition's subset of
// the schema). Empty, or why they could not.
QString keepProgramSchema(const QDir& uj)
{
    // An archive without an exchange folder leaves the current one in place, so there is nothing
    // to replace.
    if (!uj.exists(QStringLiteral("xml_most")))
        return {}; // the current exchange folder stays, and with it the program's files
    for (const QString& f : {QStringLiteral("invoicedata.xsd"), QStringLiteral("LICENCE.md")}) {
        const QString own = platform::workPath(QStringLiteral("xml_most/") + f);
        const QString theirs = uj.filePath(QStringLiteral("xml_most/") + f);
        // Where the program has no file of its own, the archive's copy stays.
        if (!QFileInfo(own).isFile())
            continue;
        // Removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(theirs);
        if (!QFile::copy(own, theirs))
            return QStringLiteral("a program \"%1\" fájlja nem másolható a visszatöltendő xml_most mappába.").arg(f);
        QFile::setPermissions(theirs, kOwnerOnly);
    }
    return {};
}

// "mentes.sh ARCHIVE restore FOLDER", holding the restore lock: the script keeps it (and with it
// every new start of the program away) until it has put everything in place, even if the program
// is killed meanwhile.
class RestoreJob : public Job {
public:
    // tree_ shares the check's hold, so the unpacked folder stays locked until settle() lets go of
    // it.
    RestoreJob(const Result& checked, const QString& savedBefore, int timeoutMs) : timeoutMs_(timeoutMs), tree_(checked.hold)
    {
        // Only a result that passed the check and still holds its tree is accepted; the check's
        // own error is passed on.
        if (!checked.ok || !tree_) {
            result_.error = checked.error.isEmpty() ? QStringLiteral("A mentés nincs ellenőrizve.") : checked.error;
            return;
        }
        const QString workDir = platform::workDir();
        lock_ = FileLock::tryTake(restoreLockPath(workDir));
        if (!lock_) {
            result_.error = QStringLiteral("Egy másik visszatöltés még folyamatban van.");
            return;
        }
        // Only the folder's last name component goes to the marker and the script.
        const QString folder = QFileInfo(checked.folder).fileName();
        const QDir uj(checked.folder + QStringLiteral("/uj"));
        // Done before the marker exists: a failure here means nothing has begun, so releasing the
        // lock is enough.
        if (const QString kept = keepProgramSchema(uj); !kept.isEmpty()) {
            lock_.reset();
            result_.error = QStringLiteral("A visszatöltés nem kezdhető el: %1").arg(kept);
            return;
        }
        // The database is always listed; the files beside it are listed only if the unpacked tree
        // has them.
        QStringList incoming{db::Schema::fileName()};
        for (const QString& f : restoredBesideDatabase())
            if (uj.exists(f))
                incoming << f;
        // From here a stop at any point is finished or undone by settleRestore().
        QSaveFile marker(restoreMarkerPath(workDir));
        // QSaveFile makes the marker appear whole or not at all. It holds four lines:
        // "elokeszitve", the unpacked folder's name, the name of the backup of before, and the
        // incoming names joined by spaces.
        if (!marker.open(QIODevice::WriteOnly)
            || marker.write("elokeszitve\n" + folder.toUtf8() + '\n' + QFileInfo(savedBefore).fileName().toUtf8() + '\n'
                            + incoming.join(QLatin1Char(' ')).toUtf8() + '\n')
                < 0
            || !marker.commit()) {
            lock_.reset();
            result_.error = QStringLiteral("A visszatöltés nem kezdhető el: a munkakönyvtárba nem lehet írni (%1).")
                                .arg(marker.errorString());
            return;
        }
        script_ = platform::ChildProcess::start(
            kScript, {checked.archive, QStringLiteral("restore"), folder}, QStringLiteral("hiba.txt"), lock_->descriptor());
        // The marker is already written here, so settle() lets settleRestore() undo the prepared
        // step.
        if (!script_->started()) {
            script_.reset();
            settle(QStringLiteral("a mentő program (mentes.sh) nem indítható el"));
            return;
        }
        result_.archive = checked.archive;
        clock_.start();
    }

    bool poll() override
    {
        // No script means the job was refused in the constructor or has already been settled.
        if (!script_)
            return true;
        int exitCode = -1;
        bool ended = script_->finished(&exitCode);
        if (!ended && clock_.hasExpired(timeoutMs_)) {
            script_->kill();
            ended = script_->wait(2000, &exitCode);
            // Forced to -1 after a kill. The exit code only shapes the error text; success is
            // decided by what settleRestore() finds in place.
            exitCode = -1;
        }
        // If even the killed script has not ended within 2 s, the job stays pending, and the next
        // poll() kills it again.
        if (!ended)
            return false;
        script_.reset();
        settle(exitCode == 0 ? QString() : scriptReason(exitCode));
        return true;
    }

    double progress() const override { return script_ ? 0.5 : 1.0; }

private:
    // Whatever the script did or left undone, the old data or the new data is made whole here.
    void settle(const QString& scriptFailure)
    {
        // Settled while the restore lock is still held, and only then the lock and the unpacked
        // tree are let go.
        const Settled settled = settleRestore(platform::workDir());
        lock_.reset();
        tree_.reset();
        // Only the archive's data in place counts as success; Old, Unknown, Missing and Stuck all
        // become an error with settleRestore()'s message.
        if (settled.data == Settled::Data::New) {
            result_.ok = true;
            return;
        }
        result_.error = QStringLiteral("Az adatok visszatöltése nem sikerült: %1").arg(scriptFailure);
        if (!settled.message.isEmpty())
            result_.error += QLatin1Char('\n') + settled.message;
    }

    const int timeoutMs_;
    std::shared_ptr<UnpackedTree> tree_;
    std::unique_ptr<FileLock> lock_;
    std::unique_ptr<platform::ChildProcess::Running> script_;
    QElapsedTimer clock_;
};

} // namespace

std::unique_ptr<Job> startBackup(const QString& name, int timeoutMs) { return std::make_unique<BackupJob>(name, timeoutMs); }

std::unique_ptr<Job> startRestore(const Result& checked, const QString& savedBefore, int timeoutMs)
{
    return std::make_unique<RestoreJob>(checked, savedBefore, timeoutMs);
}

// Blocks the calling thread, polling every 20 ms.
Result waitFor(Job& job)
{
    while (!job.poll())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return job.result();
}

// The temporary job lives until the end of the full expression, so its result is copied out before
// the job is destroyed.
Result makeBackup(const QString& name, int timeoutMs) { return waitFor(*startBackup(name, timeoutMs)); }

Result checkArchive(const QString& archive) { return waitFor(*startCheck(archive)); }

Result restoreArchive(const Result& checked, const QString& savedBefore, int timeoutMs)
{
    return waitFor(*startRestore(checked, savedBefore, timeoutMs));
}

bool startRestart(qint64 pid, const QString& program)
{
    return platform::ChildProcess::startDetached(
        kScript, {QStringLiteral("restart"), QString::number(pid), program}, QStringLiteral("hiba.txt"));
}

bool restoreInProgress(const QString& workDir, QString* message)
{
    // True whenever any process holds the restore lock, this one included.
    if (!FileLock::isHeld(restoreLockPath(workDir)))
        return false;
    if (message)
        *message = QStringLiteral("Az adatok visszatöltése még folyamatban van ebben a munkakönyvtárban (%1), ezért a program "
                                  "most nem indul el. Indítsa el újra, amikor a visszatöltés befejeződött.")
                       .arg(QDir::toNativeSeparators(workDir));
    return true;
}

void removeLeftovers(const QString& workDir)
{
    // While a restore runs, unpacked folders are left alone, and in "mentes" only snapshots,
    // unfinished archives and ".check-" entries are removed.
    const bool restoring = restoreInProgress(workDir);
    // A restore stopped half-way is settleRestore()'s: its folder holds data of the user's.
    const QString marked = markedRestoreFolder(workDir);
    // A symbolic link is removed as a link; the folder it points to is not followed.
    const auto remove = [](const QFileInfo& e) {
        if (e.isDir() && !e.isSymLink())
            QDir(e.filePath()).removeRecursively();
        else
            QFile::remove(e.filePath());
    };
    const QDir work(workDir);
    const QDir folder(work.filePath(QStringLiteral("mentes")));
    constexpr auto kAll = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // The folders a check unpacks into: in the working directory, and in "mentes" where earlier
    // editions made them. One being unpacked or checked is locked by the program that does it.
    static const QRegularExpression restoreRx(QStringLiteral("^\\.restore-[A-Za-z0-9]+$"));
    for (const QDir& in : {work, folder}) {
        if (restoring)
            break;
        for (const QFileInfo& e : in.entryInfoList({QStringLiteral(".restore-*")}, kAll)) {
            // The folder named in the restore marker and folders locked by a running check are
            // kept.
            if (!restoreRx.match(e.fileName()).hasMatch() || QDir::cleanPath(e.filePath()) == marked
                || (e.isDir() && !e.isSymLink() && FileLock::isHeld(e.filePath())))
                continue;
            remove(e);
        }
    }
    // Without a "mentes" folder there are no snapshots, unfinished archives or checks to remove.
    if (!folder.exists())
        return;
    const QStringList patterns{QStringLiteral(".snapshot-*"),
                               QStringLiteral(".check-*"),
                               QStringLiteral("backup-*.tar.xz.part"),
                               QStringLiteral(".visszatoltes.haladas")};
    for (const QFileInfo& e : folder.entryInfoList(patterns, kAll)) {
        const QString name = e.fileName();
        const QString path = e.filePath();
        if (name.startsWith(QLatin1String(".snapshot-"))) {
            // A snapshot whose script still runs is locked by it.
            if (e.isSymLink() || !e.isDir()) {
                QFile::remove(path);
                continue;
            }
            // The lock can only be taken when no running script holds the folder. It is held
            // during the removal and let go at the end of the statement.
            if (const auto held = FileLock::tryTake(path))
                QDir(path).removeRecursively();
            continue;
        }
        if (name.endsWith(QLatin1String(".part"))) {
            // Cuts the backup's name out of the file name: "backup-abc.tar.xz.part" (22
            // characters) gives mid(7, 22 − 7 − 12) = "abc". The part file stays while
            // ".snapshot-abc" is locked.
            const QString of = name.mid(7, name.size() - 7 - int(qstrlen(".tar.xz.part")));
            if (!FileLock::isHeld(folder.filePath(QStringLiteral(".snapshot-") + of)))
                QFile::remove(path);
            continue;
        }
        if (restoring && !name.startsWith(QLatin1String(".check-")))
            continue;
        remove(e);
    }
}

} // namespace backup
