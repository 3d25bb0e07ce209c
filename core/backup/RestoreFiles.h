#pragma once
#include <QString>
#include <memory>

// What the check, the restore and the start share of a restore's files.
namespace backup {

class FileLock;

// "mentes/.visszatoltes": a restore putting its files in place, two lines: how far it got
// ("elokeszitve": nothing moved yet, "csere": moving, "kesz": all in place) and the name of its
// folder in "mentes", which holds the checked data ("uj") and the data set aside ("regi").
QString restoreMarkerPath(const QString& workDir);
// The folder in "mentes" the marker names (empty when there is no marker): a restore has begun
// putting it in place, and only settleRestore() removes it.
QString markedRestoreFolder(const QString& workDir);

// Empty when `path` is a database of the program that SQLite, opening it read-only, finds intact
// (and one this edition can open); otherwise why not, in Hungarian.
QString databaseFault(const QString& path);

// Why a script of the program failed: the last line it wrote into "hiba.txt" (its reason, in
// Hungarian), or a reason told by its exit code.
QString scriptReason(int exitCode);

// The bytes tar has gone through, from the checkpoint lines ("tar: N", N records of 10240 bytes)
// the script has it write into `file`.
qint64 tarBytes(const QString& file);

// A private folder "mentes/.restore-*" an archive is unpacked into, locked while the program
// holds it; removed when the last holder lets go, unless a restore has begun putting it in place.
class UnpackedTree {
public:
    static std::shared_ptr<UnpackedTree> make(const QString& backupFolder);
    ~UnpackedTree();
    UnpackedTree(const UnpackedTree&) = delete;
    UnpackedTree& operator=(const UnpackedTree&) = delete;
    const QString& path() const { return path_; }

private:
    UnpackedTree(QString path, std::unique_ptr<FileLock> lock);
    QString path_;
    std::unique_ptr<FileLock> lock_;
};

} // namespace backup
