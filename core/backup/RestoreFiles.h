#pragma once
#include <QString>
#include <QStringList>
#include <memory>

// What the check, the restore and the start share of a restore's files.
namespace backup {

class FileLock;

// ".visszatoltes" in the working directory: a restore putting its files in place, beside the
// folder that holds its data, on the working directory's disk. Its lines: how far it got
// ("elokeszitve": nothing moved yet, "csere": moving, "kesz": all in place); the name of its
// folder ".restore-*", which holds the checked data ("uj") and the data set aside ("regi"); the
// file name in "mentes" of the backup made of the data of before; the names that come in from
// "uj", separated by spaces. Earlier editions kept the marker and the folder in "mentes" and
// wrote the first two lines only.
QString restoreMarkerPath(const QString& workDir);
// The folder the marker names, its full path (empty when there is no marker): a restore has
// begun putting it in place, and only settleRestore() removes it.
QString markedRestoreFolder(const QString& workDir);

// What the backup holds beside the database, in the order a restore puts it in place.
const QStringList& restoredBesideDatabase();

// Empty when `path` is a database of the program that SQLite, opening it read-only, finds intact
// (and one this edition can open); otherwise why not, in Hungarian.
QString databaseFault(const QString& path);

// Why a script of the program failed: the last line it wrote into "hiba.txt" (its reason, in
// Hungarian), or a reason told by its exit code.
QString scriptReason(int exitCode);

// The bytes tar has gone through, from the checkpoint lines ("tar: N", N records of 10240 bytes)
// the script has it write into `file`.
qint64 tarBytes(const QString& file);

// A private folder ".restore-*" of the working directory an archive is unpacked into, locked
// while the program holds it; removed when the last holder lets go, unless a restore has begun
// putting it in place.
class UnpackedTree {
public:
    static std::shared_ptr<UnpackedTree> make(const QString& workDir);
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
