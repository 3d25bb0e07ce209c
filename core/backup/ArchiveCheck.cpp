// The check of an archive before a restore: its tar stream is read here, header by header, so
// that what a member is (and not only its name) decides before anything is unpacked; then what
// tar unpacked is checked itself (UnpackedTreeCheck.cpp).
#include "core/backup/ArchiveRules.h"
#include "core/backup/DataBackup.h"
#include "core/backup/RestoreFiles.h"
#include "core/db/Schema.h"
#include "core/platform/ChildProcess.h"
#include "core/platform/DiskSpace.h"
#include "core/platform/WorkDir.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace backup {

using namespace rules;

namespace {

constexpr int kBlock = 512;

// Left free after the unpacking (beside a tenth of the unpacked size): room for the backup of the
// current data made next and for the database's journal.
constexpr qint64 kFreeSpaceReserve = qint64(64) << 20;

QString unreadable() { return QStringLiteral("A mentés nem olvasható (sérült vagy nem tar.xz archívum)."); }

// A number field of a tar header: octal text, or GNU's base-256 for large values.
bool headerNumber(const char* field, int width, qint64* out)
{
    const auto* u = reinterpret_cast<const unsigned char*>(field);
    if (u[0] & 0x80) {
        if (u[0] != 0x80)
            return false; // negative or too large
        qint64 v = 0;
        for (int i = 1; i < width; ++i) {
            if (v >> 55)
                return false;
            v = (v << 8) | u[i];
        }
        *out = v;
        return true;
    }
    qint64 v = 0;
    int i = 0;
    while (i < width && (field[i] == ' ' || field[i] == '\0'))
        ++i;
    bool digits = false;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (v >> 60)
            return false;
        v = v * 8 + (field[i] - '0');
        digits = true;
    }
    for (; i < width; ++i)
        if (field[i] != ' ' && field[i] != '\0')
            return false;
    *out = digits ? v : 0;
    return true;
}

bool checksumMatches(const char* h)
{
    qint64 stored = 0;
    if (!headerNumber(h + 148, 8, &stored))
        return false;
    qint64 unsignedSum = 0, signedSum = 0;
    for (int i = 0; i < kBlock; ++i) {
        const char c = (i >= 148 && i < 156) ? ' ' : h[i];
        unsignedSum += static_cast<unsigned char>(c);
        signedSum += static_cast<signed char>(c);
    }
    return stored == unsignedSum || stored == signedSum;
}

QByteArray cString(const char* p, int width) { return QByteArray(p, int(qstrnlen(p, size_t(width)))); }

// What a pax extended header ("<length> <key>=<value>\n" records) says of the member after it.
struct PaxInfo {
    QByteArray path; // null when the header names no path
    qint64 size = -1;
    bool sparse = false;    // GNU's sparse keywords: tar writes a file of another size, maybe under another name
    bool otherName = false; // a keyword that names a link target
};

bool paxRecords(const QByteArray& data, PaxInfo* info)
{
    int at = 0;
    while (at < data.size()) {
        const int space = data.indexOf(' ', at);
        if (space < 0)
            return false;
        bool ok = false;
        const int length = data.mid(at, space - at).toInt(&ok);
        if (!ok || length <= space - at + 1 || at + length > data.size() || data.at(at + length - 1) != '\n')
            return false;
        const QByteArray record = data.mid(space + 1, at + length - space - 2);
        const int eq = record.indexOf('=');
        if (eq < 0)
            return false;
        const QByteArray key = record.left(eq);
        if (key == "path")
            info->path = record.mid(eq + 1);
        else if (key == "size") {
            info->size = record.mid(eq + 1).toLongLong(&ok);
            if (!ok || info->size < 0)
                return false;
        } else if (key.startsWith("GNU.sparse."))
            info->sparse = true;
        else if (key == "linkpath")
            info->otherName = true;
        at += length;
    }
    return true;
}

QString megabytes(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

// Reads the tar stream of the archive and checks every member before anything is unpacked.
// `freeBytes` is the room on the disk the archive is unpacked to.
class TarCheck {
public:
    TarCheck(QString dbName, qint64 freeBytes) : dbName_(std::move(dbName)), freeBytes_(freeBytes) {}

    // False once the archive is refused (error() says why); the rest need not be read.
    bool feed(const char* p, qint64 n)
    {
        while (n > 0 && !ended_) {
            if (remaining_ > 0) {
                const qint64 take = qMin(n, remaining_);
                if (!consume(p, take))
                    return false;
                p += take;
                n -= take;
                remaining_ -= take;
                if (remaining_ == 0 && !memberDone())
                    return false;
                continue;
            }
            if (padding_ > 0) {
                const qint64 take = qMin(n, padding_);
                p += take;
                n -= take;
                padding_ -= take;
                continue;
            }
            const int take = int(qMin<qint64>(n, kBlock - header_.size()));
            header_.append(p, take);
            p += take;
            n -= take;
            if (header_.size() == kBlock) {
                const bool ok = headerDone();
                header_.clear();
                if (!ok)
                    return false;
            }
        }
        return true;
    }

    // Called at the end of the stream: true when the archive was whole and held the database.
    bool finish()
    {
        if (!error_.isEmpty())
            return false;
        if (!ended_ && (remaining_ > 0 || !header_.isEmpty() || kind_ != Kind::None)) {
            error_ = unreadable();
            return false;
        }
        if (!hasDb_) {
            error_ = QStringLiteral("A mentésben nincs adatbázis (%1).").arg(dbName_);
            return false;
        }
        const qint64 plausible = kBaseMembers + dbBytes_ / kDbBytesPerMember;
        if (members_ > plausible) {
            error_ = refusedText(QStringLiteral("%1 elemet tartalmaz, de egy %2 MB-os adatbázis mellett az xml_most mappában "
                                                "legfeljebb %3 fájl és mappa lehet.")
                                     .arg(members_)
                                     .arg(megabytes(dbBytes_))
                                     .arg(plausible));
            return false;
        }
        return true;
    }

    const QString& error() const { return error_; }
    // What the unpacked archive takes on the disk.
    qint64 diskBytes() const { return diskBytes_; }

private:
    enum class Kind { None, LongName, Pax, GlobalPax, Skip };

    bool refuse(const QString& why)
    {
        error_ = why;
        return false;
    }

    bool headerDone()
    {
        const char* h = header_.constData();
        if (std::all_of(h, h + kBlock, [](char c) { return c == 0; })) {
            ended_ = true; // the end-of-archive blocks
            return true;
        }
        qint64 size = 0;
        if (!checksumMatches(h) || !headerNumber(h + 124, 12, &size) || size < 0)
            return refuse(unreadable());
        const char type = h[156];
        if (type == 'L' || type == 'x' || type == 'g') {
            // A long name or extended attributes of the next member, or of all that follow. Two of
            // a kind before one member are read differently by different programs.
            if (size > 64 * 1024 || (type == 'L' && !longName_.isNull()) || (type == 'x' && paxSeen_))
                return refuse(unreadable());
            kind_ = type == 'L' ? Kind::LongName : type == 'x' ? Kind::Pax : Kind::GlobalPax;
            meta_.clear();
            return begin(size);
        }
        QByteArray raw;
        if (!longName_.isNull())
            raw = longName_;
        else if (!paxPath_.isNull())
            raw = paxPath_;
        else {
            raw = cString(h, 100);
            // POSIX archives keep the beginning of a long name in the prefix field.
            if (std::memcmp(h + 257, "ustar\0", 6) == 0 && h[345] != '\0')
                raw = cString(h + 345, 155) + '/' + raw;
        }
        // GNU tar takes the pax name, other readers the GNU long name: the two must agree.
        const bool twoNames = !longName_.isNull() && !paxPath_.isNull() && longName_ != paxPath_;
        const QByteArray otherName = paxPath_;
        const bool sparse = type == 'S' || paxSparse_;
        if (paxSize_ >= 0)
            size = paxSize_;
        longName_ = QByteArray();
        paxPath_ = QByteArray();
        paxSize_ = -1;
        paxSparse_ = false;
        paxSeen_ = false;
        if (twoNames)
            return refuse(refusedText(QStringLiteral("egy eleme a fejlécekben két különböző néven szerepel (\"%1\" és "
                                                     "\"%2\"), így nem dönthető el, mi kerülne a helyére.")
                                          .arg(QString::fromUtf8(raw), QString::fromUtf8(otherName))));
        if (sparse)
            return refuse(refusedText(QStringLiteral("a(z) \"%1\" eleme ritka (sparse) fájl, amilyet a program mentései nem "
                                                     "tartalmaznak; kibontva a mérete bármekkora lehetne.")
                                          .arg(QString::fromUtf8(raw))));
        if (!checkMember(raw, type, size))
            return false;
        return begin(type == '5' ? 0 : size);
    }

    bool checkMember(const QByteArray& raw, char type, qint64 size)
    {
        const QString shown = QString::fromUtf8(raw);
        QString name = shown;
        while (name.startsWith(QLatin1String("./")))
            name = name.mid(2);
        const bool slashed = name.endsWith(QLatin1Char('/'));
        while (name.endsWith(QLatin1Char('/')))
            name.chop(1);
        const QStringList parts = name.split(QLatin1Char('/'));
        if (raw.startsWith('/') || parts.contains(QStringLiteral("..")))
            return refuse(
                QStringLiteral("A mentés a munkakönyvtáron kívülre is írna (\"%1\"), ezért nem tölthető vissza.").arg(shown));
        const bool file = type == '0' || type == '\0';
        const bool folder = type == '5';
        if (!file && !folder)
            return refuse(QStringLiteral("A mentés nem tölthető vissza: a(z) \"%1\" eleme %2; a mentésben csak közönséges "
                                         "fájl és mappa lehet.")
                              .arg(shown, kindText(type)));
        if (name.isEmpty() || name == QLatin1String(".")) {
            if (folder)
                return true; // the folder the archive was made in
        }
        bool plain = !name.isEmpty() && !raw.contains('\0');
        for (const QString& part : parts)
            plain = plain && !part.isEmpty() && part != QLatin1String(".")
                && std::none_of(part.begin(), part.end(), [](QChar c) { return c.unicode() < 0x20; });
        Expected expected = plain ? expectedMember(name, dbName_) : Expected::Nothing;
        // tar makes a folder of a file whose name ends in "/".
        if (expected == Expected::Database && (slashed || folder))
            return refuse(
                refusedText(QStringLiteral("az adatbázis (\"%1\") a mentésben mappaként szerepel, nem fájlként.").arg(shown)));
        if (file && slashed)
            return refuse(
                refusedText(QStringLiteral("a(z) \"%1\" fájl neve perjelre végződik, tar mappát készítene belőle.").arg(shown)));
        const bool fits = (expected == Expected::Database && file) || (expected == Expected::File && file)
            || (expected == Expected::Folder && folder) || expected == Expected::InFolder;
        if (!fits)
            return refuse(
                QStringLiteral("A mentés nem tölthető vissza: a(z) \"%1\" nem a program adatai közül való.").arg(shown));
        ++members_;
        diskBytes_ += onDisk(folder ? 0 : size);
        if (diskBytes_ > kMaxUnpackedBytes)
            return refuse(refusedText(QStringLiteral("kibontva több mint %1 GB lenne; ennyi adata a programnak nem lehet.")
                                          .arg(kMaxUnpackedBytes >> 30)));
        const qint64 needed = diskBytes_ + diskBytes_ / 10 + kFreeSpaceReserve;
        if (freeBytes_ >= 0 && needed > freeBytes_)
            return refuse(refusedText(QStringLiteral("kibontva legalább %1 MB helyet foglalna (tartalékkal %2 MB), de a "
                                                     "lemezen csak %3 MB szabad.")
                                          .arg(megabytes(diskBytes_), megabytes(needed), megabytes(freeBytes_))));
        if (expected == Expected::Database) {
            if (hasDb_)
                return refuse(
                    QStringLiteral("A mentés nem tölthető vissza: az adatbázis (\"%1\") kétszer van benne.").arg(shown));
            hasDb_ = true;
            dbBytes_ = size;
        }
        kind_ = Kind::Skip;
        return true;
    }

    bool begin(qint64 size)
    {
        remaining_ = size;
        padding_ = (kBlock - size % kBlock) % kBlock;
        return size > 0 || memberDone();
    }

    bool consume(const char* p, qint64 n)
    {
        switch (kind_) {
        case Kind::LongName:
        case Kind::Pax:
        case Kind::GlobalPax:
            meta_.append(p, int(n));
            return true;
        default:
            return true;
        }
    }

    bool memberDone()
    {
        const Kind k = kind_;
        kind_ = Kind::None;
        if (k == Kind::LongName) {
            longName_ = cString(meta_.constData(), int(meta_.size()));
            if (longName_.isNull())
                longName_ = QByteArray("");
        } else if (k == Kind::Pax || k == Kind::GlobalPax) {
            PaxInfo info;
            if (!paxRecords(meta_, &info))
                return refuse(unreadable());
            if (k == Kind::GlobalPax) {
                // GNU tar would give every member after it this name, size or sparse map.
                if (!info.path.isNull() || info.size >= 0 || info.sparse || info.otherName)
                    return refuse(refusedText(QStringLiteral("a mentés egy fejléce minden utána következő elem nevét vagy "
                                                             "méretét megváltoztatná.")));
                return true;
            }
            paxSeen_ = true;
            paxPath_ = info.path;
            paxSize_ = info.size;
            paxSparse_ = info.sparse;
        }
        return true;
    }

    const QString dbName_;
    const qint64 freeBytes_;
    QByteArray header_;
    QByteArray meta_;
    QByteArray longName_;
    QByteArray paxPath_;
    qint64 paxSize_ = -1;
    bool paxSparse_ = false;
    bool paxSeen_ = false;
    qint64 remaining_ = 0;
    qint64 padding_ = 0;
    Kind kind_ = Kind::None;
    bool ended_ = false;
    bool hasDb_ = false;
    qint64 dbBytes_ = 0;
    qint64 members_ = 0;
    qint64 diskBytes_ = 0;
    QString error_;
};

// The check: the stream read here header by header (before anything is unpacked), then the
// archive unpacked by "mentes.sh" into a private folder, then that folder itself.
class CheckJob : public Job {
public:
    explicit CheckJob(const QString& archive) { start(archive); }
    ~CheckJob() override
    {
        if (worker_.joinable())
            worker_.join();
        if (fd_ >= 0)
            ::close(fd_);
        if (script_ && !script_->finished()) {
            script_->kill();
            script_->wait(2000);
        }
    }

    bool poll() override
    {
        if (phase_ == Phase::Done)
            return true;
        if (phase_ == Phase::Scan || phase_ == Phase::Tree) {
            if (!workerDone_.load(std::memory_order_acquire))
                return false;
            worker_.join();
            if (!workerError_.isEmpty())
                return fail(workerError_);
            if (phase_ == Phase::Tree) {
                result_.ok = true;
                phase_ = Phase::Done;
                return true;
            }
            return startUnpack();
        }
        int exitCode = -1;
        if (!script_->finished(&exitCode))
            return false;
        script_.reset();
        QFile::remove(progressPath());
        if (exitCode != 0)
            return fail(QStringLiteral("A mentés nem bontható ki: %1").arg(scriptReason(exitCode)));
        phase_ = Phase::Tree;
        runWorker([this] { workerError_ = treeFault(QDir(result_.folder).filePath(QStringLiteral("uj"))); });
        return false;
    }

    double progress() const override
    {
        switch (phase_) {
        case Phase::Scan: {
            // xz reads the archive through the descriptor shared with it: its offset is how far.
            const off_t at = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : 0;
            return size_ > 0 && at > 0 ? 0.4 * double(at) / double(size_) : 0.0;
        }
        case Phase::Unpack:
            return 0.4 + 0.45 * qMin(1.0, double(tarBytes(progressPath())) / double(qMax<qint64>(1, result_.unpacked)));
        case Phase::Tree:
            return 0.9;
        default:
            return 1.0;
        }
    }

private:
    enum class Phase { Scan, Unpack, Tree, Done };

    QString progressPath() const { return result_.folder + QStringLiteral("/haladas"); }

    bool fail(const QString& error)
    {
        result_ = Result{};
        result_.error = error;
        phase_ = Phase::Done;
        return true;
    }

    void runWorker(std::function<void()> work)
    {
        workerDone_.store(false);
        worker_ = std::thread([this, work = std::move(work)] {
            work();
            workerDone_.store(true, std::memory_order_release);
        });
    }

    void start(const QString& archive)
    {
        const QFileInfo fi(archive);
        static const QRegularExpression nameRx(QStringLiteral("^backup-[A-Za-z0-9_-]{1,64}\\.tar\\.xz$"));
        if (archive.trimmed().isEmpty()) {
            fail(QStringLiteral("Nincs kiválasztott mentés."));
            return;
        }
        if (!fi.exists() || !fi.isFile() || fi.isSymLink()) {
            fail(QStringLiteral("A mentés nem található: %1").arg(archive));
            return;
        }
        if (!nameRx.match(fi.fileName()).hasMatch()) {
            fail(QStringLiteral("A(z) \"%1\" nem a program adatmentése (backup-<név>.tar.xz).").arg(fi.fileName()));
            return;
        }
        fd_ = ::open(QFile::encodeName(fi.absoluteFilePath()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0) {
            fail(QStringLiteral("A mentés nem olvasható: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
        size_ = fi.size();
        result_.archive = fi.absoluteFilePath();
        // It is unpacked in the working directory, on the disk its data is put in place on.
        const qint64 freeBytes = platform::bytesAvailable(platform::workDir());
        phase_ = Phase::Scan;
        runWorker([this, freeBytes] { scan(freeBytes); });
    }

    // On the worker thread: the stream, header by header.
    void scan(qint64 freeBytes)
    {
        int out = -1;
        // The memory limit keeps a crafted archive from asking for more than any xz preset needs.
        const auto xz = platform::ChildProcess::startFilter(
            "xz",
            {QByteArrayLiteral("-dc"), QByteArrayLiteral("-q"), QByteArrayLiteral("--memlimit-decompress=128MiB")},
            fd_,
            &out);
        if (!xz->started()) {
            workerError_ = QStringLiteral("Az xz program nem indítható el, a mentés nem ellenőrizhető.");
            return;
        }
        TarCheck tar(db::Schema::fileName(), freeBytes);
        std::vector<char> buf(256 * 1024);
        bool refused = false;
        qint64 total = 0;
        for (;;) {
            const ssize_t n = ::read(out, buf.data(), buf.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            total += n;
            if (!tar.feed(buf.data(), n)) {
                refused = true;
                break;
            }
        }
        ::close(out);
        if (refused)
            xz->kill();
        int exitCode = -1;
        xz->wait(-1, &exitCode);
        // A refused stream is not read to its end, so xz's exit says nothing then.
        if (!refused && exitCode != 0)
            workerError_ = unreadable();
        else if (refused || !tar.finish())
            workerError_ = tar.error();
        result_.unpacked = total;
    }

    // "mentes.sh ARCHIVE unpack FOLDER" into a private folder the program holds locked until the
    // data is put in place or given up.
    bool startUnpack()
    {
        // In the working directory, whatever "mentes" points to: what is put in place moves by
        // renames on one disk, never by a copy that a stop would leave half made.
        auto tree = UnpackedTree::make(platform::workDir());
        if (!tree)
            return fail(QStringLiteral("A mentés kibontásához nem hozható létre mappa a munkakönyvtárban (%1), ezért a "
                                       "visszatöltés nem végezhető el.")
                            .arg(QDir::toNativeSeparators(platform::workDir())));
        result_.folder = tree->path();
        result_.hold = std::move(tree);
        script_ = platform::ChildProcess::start(QStringLiteral("./mentes.sh"),
                                                {result_.archive, QStringLiteral("unpack"), QFileInfo(result_.folder).fileName()},
                                                QStringLiteral("hiba.txt"));
        if (!script_->started())
            return fail(QStringLiteral("A mentő program (mentes.sh) nem indítható el."));
        phase_ = Phase::Unpack;
        return false;
    }

    int fd_ = -1;
    qint64 size_ = 0;
    Phase phase_ = Phase::Done;
    std::thread worker_;
    std::atomic<bool> workerDone_{false};
    QString workerError_;
    std::unique_ptr<platform::ChildProcess::Running> script_;
};

} // namespace

std::unique_ptr<Job> startCheck(const QString& archive) { return std::make_unique<CheckJob>(archive); }

} // namespace backup
