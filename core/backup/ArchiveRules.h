#pragma once
#include <QString>
#include <QtGlobal>

// What a backup of the program may hold: shared by the check of the archive's tar stream and the
// check of the tree tar unpacked from it.
namespace backup::rules {

// Bounds of what a backup of this program can hold. 100 000 invoices take some 150 MB of
// database and their exchange files a few GB; 64 GiB leaves room for decades of that and still
// refuses an archive that would fill the disk.
constexpr qint64 kMaxUnpackedBytes = qint64(64) << 30;
// Each reported invoice has one exchange folder of at most a dozen files (requests, answers and
// the invoice document), and takes at least 512 bytes of database (its header row alone): so at
// most one member per 32 bytes of the database, beside some thousands of other files (the
// answers of the tax-number queries, one a customer).
constexpr qint64 kDbBytesPerMember = 32;
constexpr qint64 kBaseMembers = 10000;

// What the program's backups hold: the database, the exchange folder and three small files.
enum class Expected { Database, File, Folder, InFolder, Nothing };

// Which of the program's members `name` is, the database being `dbName`.
Expected expectedMember(const QString& name, const QString& dbName);

// What a tar member of type `type` is, in Hungarian.
QString kindText(char type);

// Sizes on disk are counted in blocks of the file system: a member of a few bytes still takes one.
constexpr qint64 kDiskBlock = 4096;

inline qint64 onDisk(qint64 size) { return qMax<qint64>(kDiskBlock, (size + kDiskBlock - 1) / kDiskBlock * kDiskBlock); }

// The user's text of a refused archive, with the reason `why`.
QString refusedText(const QString& why);

// The unpacked tree at `root` itself, as it will be put in place: only the program's names, plain
// files (one link each) and folders, the database intact. Empty, or why not.
QString treeFault(const QString& root);

} // namespace backup::rules
