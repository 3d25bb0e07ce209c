// A restore puts its files in place by renames only ("mentes.sh ARCHIVE restore FOLDER"); a
// marker says how far it got. What a stop half-way leaves is made whole here: the step is
// finished, or undone where it cannot be, and the user is told which.
#include "core/backup/DataBackup.h"
#include "core/backup/FileLock.h"
#include "core/backup/RestoreFiles.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVector>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace backup {

namespace {

// A restore's marker and the folder its restore folder lies in.
struct Marker {
    QString path;
    QString base;
};

// This edition's marker, then one an earlier edition left in "mentes".
QVector<Marker> markers(const QString& workDir)
{
    const QDir work(workDir);
    return {{work.filePath(QStringLiteral(".visszatoltes")), work.path()},
            {work.filePath(QStringLiteral("mentes/.visszatoltes")), work.filePath(QStringLiteral("mentes"))}};
}

QStringList markerLines(const QString& path)
{
    QFile marker(path);
    if (!marker.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(marker.read(64 * 1024)).split(QLatin1Char('\n'));
}

} // namespace

QString restoreMarkerPath(const QString& workDir) { return markers(workDir).constFirst().path; }

QString markedRestoreFolder(const QString& workDir)
{
    for (const Marker& m : markers(workDir)) {
        const QString name = markerLines(m.path).value(1);
        if (!name.isEmpty())
            return QDir::cleanPath(QDir(m.base).filePath(name));
    }
    return {};
}

const QStringList& restoredBesideDatabase()
{
    static const QStringList names{
        QStringLiteral("xml_most"), QStringLiteral("szoftver.ini"), QStringLiteral("online.conf"), QStringLiteral("logo.jpg")};
    return names;
}

QString scriptReason(int exitCode)
{
    QString last;
    QFile f(platform::workPath(QStringLiteral("hiba.txt")));
    if (f.open(QIODevice::ReadOnly)) {
        if (f.size() > 4096)
            f.seek(f.size() - 4096);
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (auto it = lines.crbegin(); it != lines.crend() && last.isEmpty(); ++it)
            last = it->trimmed().left(400);
    }
    QString byCode;
    switch (exitCode) {
    case 5:
        byCode = QStringLiteral("betelt a lemez, nincs elég szabad hely");
        break;
    case 3:
        byCode = QStringLiteral("a mentés tartalma nem megfelelő");
        break;
    case -1:
        byCode = QStringLiteral("a mentő program (mentes.sh) futása megszakadt");
        break;
    default:
        byCode = QStringLiteral("a mentő program (mentes.sh) hibával állt le");
    }
    if (last.isEmpty() || exitCode == -1)
        return byCode;
    if (exitCode == 5 && !last.startsWith(QLatin1String("betelt a lemez")))
        return byCode + QStringLiteral(" (") + last + QLatin1Char(')');
    return last;
}

std::shared_ptr<UnpackedTree> UnpackedTree::make(const QString& workDir)
{
    QByteArray name = QFile::encodeName(workDir + QStringLiteral("/.restore-XXXXXX"));
    if (!::mkdtemp(name.data()))
        return nullptr;
    const QString path = QDir::cleanPath(QFile::decodeName(name));
    auto lock = FileLock::tryTake(path);
    if (!lock) {
        QDir(path).removeRecursively();
        return nullptr;
    }
    return std::shared_ptr<UnpackedTree>(new UnpackedTree(path, std::move(lock)));
}

UnpackedTree::UnpackedTree(QString path, std::unique_ptr<FileLock> lock) : path_(std::move(path)), lock_(std::move(lock)) {}

UnpackedTree::~UnpackedTree()
{
    // Once a restore has begun putting it in place, only settleRestore() removes it.
    if (markedRestoreFolder(QFileInfo(path_).path()) != path_)
        QDir(path_).removeRecursively();
}

namespace {

bool present(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Moves `from` to `to` unless something is already at `to`.
bool move(const QString& from, const QString& to, QString* why)
{
    if (present(to)) {
        *why = QStringLiteral("a(z) \"%1\" már létezik").arg(to);
        return false;
    }
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *why =
        QStringLiteral("\"%1\" nem helyezhető át ide: \"%2\" (%3)").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

QStringList databaseFiles()
{
    const QString db = db::Schema::fileName();
    // A journal beside the old database belongs to it and goes with it.
    return {db + QStringLiteral("-journal"), db + QStringLiteral("-wal"), db + QStringLiteral("-shm"), db};
}

// The rest of the script's moves, in its order: the current files aside, the checked ones in.
// `incoming`: what comes in from "uj" beside the database.
bool moveForward(const QDir& work, const QDir& folder, const QStringList& incoming, QString* why)
{
    const QString db = db::Schema::fileName();
    if (!folder.mkpath(QStringLiteral("regi"))) {
        *why = QStringLiteral("a(z) \"%1\" mappa nem hozható létre").arg(folder.filePath(QStringLiteral("regi")));
        return false;
    }
    const auto uj = [&folder](const QString& f) { return folder.filePath(QStringLiteral("uj/")) + f; };
    const auto regi = [&folder](const QString& f) { return folder.filePath(QStringLiteral("regi/")) + f; };
    if (present(uj(db))) {
        for (const QString& f : databaseFiles())
            if (present(work.filePath(f)) && !move(work.filePath(f), regi(f), why))
                return false;
        if (!move(uj(db), work.filePath(db), why))
            return false;
    }
    for (const QString& f : restoredBesideDatabase()) {
        if (!incoming.contains(f) || !present(uj(f)))
            continue;
        if (present(work.filePath(f)) && !move(work.filePath(f), regi(f), why))
            return false;
        if (!move(uj(f), work.filePath(f), why))
            return false;
    }
    ::sync();
    if (const QString fault = databaseFault(work.filePath(db)); !fault.isEmpty()) {
        *why = fault;
        return false;
    }
    return true;
}

// The moves undone: what came in goes back to the checked folder, what was set aside comes back.
bool moveBack(const QDir& work, const QDir& folder, const QStringList& incoming, QString* why)
{
    const QString db = db::Schema::fileName();
    for (const QString& f : databaseFiles() + restoredBesideDatabase()) {
        const QString in = folder.filePath(QStringLiteral("uj/")) + f;
        const QString aside = folder.filePath(QStringLiteral("regi/")) + f;
        // Each file is set aside before its new one comes in: one in place whose new one has
        // left "uj" is the new one, and so is one in place while its old one is aside.
        const bool cameIn = (f == db || incoming.contains(f)) && !present(in);
        if (present(work.filePath(f)) && (cameIn || present(aside)) && !move(work.filePath(f), in, why))
            return false;
        if (present(aside) && !move(aside, work.filePath(f), why))
            return false;
    }
    ::sync();
    return true;
}

Settled finished(const QDir& folder, const QString& marker, Settled::Data data, const QString& message)
{
    QDir(folder).removeRecursively();
    QFile::remove(marker);
    return {data, message};
}

// Settles the restore of one marker.
Settled settle(const QDir& work, const Marker& m)
{
    QFile::remove(m.path + QStringLiteral(".uj")); // a step not recorded was not taken
    if (!QFileInfo::exists(m.path))
        return {};
    static const QRegularExpression nameRx(QStringLiteral("^\\.restore-[A-Za-z0-9]+$"));
    static const QRegularExpression savedRx(QStringLiteral("^backup-[A-Za-z0-9_-]{1,64}\\.tar\\.xz$"));
    const QStringList lines = markerLines(m.path);
    const QString step = lines.value(0);
    const QString name = lines.value(1);
    const QString marker = QDir::toNativeSeparators(m.path);
    if (!nameRx.match(name).hasMatch()
        || !(step == QLatin1String("elokeszitve") || step == QLatin1String("csere") || step == QLatin1String("kesz")))
        return {Settled::Data::Stuck,
                QStringLiteral("Egy félbeszakadt visszatöltés jelzőfájlja (%1) nem olvasható, így nem dönthető el, mely adatok "
                               "vannak a helyükön. A program semmit sem törölt, és addig nem indul el, amíg a(z) \"%2\" mappa "
                               ".restore-* mappáit meg nem vizsgálták és a jelzőfájlt el nem távolították.")
                    .arg(marker, QDir::toNativeSeparators(m.base))};
    const QDir folder(QDir(m.base).filePath(name));
    const QString saved = lines.value(2);
    const QString savedNote = savedRx.match(saved).hasMatch()
        ? QStringLiteral(" A visszatöltés előtti adatok mentése: %1.")
              .arg(QDir::toNativeSeparators(work.filePath(QStringLiteral("mentes/")) + saved))
        : QString();
    // What comes in beside the database; an earlier edition's restore moved the exchange folder
    // only, and only what it had set aside is known to have been in place before.
    const QStringList incoming = lines.value(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool earlier = incoming.isEmpty();
    const QStringList forward = earlier ? QStringList{QStringLiteral("xml_most")} : incoming;
    if (step == QLatin1String("elokeszitve"))
        return finished(folder,
                        m.path,
                        Settled::Data::Old,
                        QStringLiteral("A visszatöltés félbeszakadt, mielőtt bármit kicserélt volna: a visszatöltés előtti "
                                       "adatok maradtak a helyükön."));
    if (step == QLatin1String("kesz"))
        return finished(folder,
                        m.path,
                        Settled::Data::New,
                        QStringLiteral("A visszatöltés befejeződött: a mentés adatai vannak a helyükön.") + savedNote);
    const QString db = db::Schema::fileName();
    const QFileInfo folderInfo(folder.path());
    if (!folderInfo.isDir() || folderInfo.isSymLink()) {
        // Someone removed it: what the moves had done by then cannot be told.
        const QString gone = QStringLiteral("A(z) \"%1\" jelzőfájl szerint egy visszatöltés az adatok cseréje közben "
                                            "félbeszakadt, de a mappája (%2) nincs meg, ezért nem dönthető el, hogy a mentés "
                                            "vagy a visszatöltés előtti adatok vannak-e a helyükön.")
                                 .arg(marker, QDir::toNativeSeparators(folder.path()));
        if (!present(work.filePath(db)))
            return {Settled::Data::Missing,
                    gone
                        + QStringLiteral(" Az adatbázis sincs a munkakönyvtárban, ezért a program nem indul el, és új, üres "
                                         "adatbázist sem hoz létre.")
                        + savedNote
                        + QStringLiteral(" Töltse vissza a mentést; ha új, üres adatbázissal kezdene, törölje a jelzőfájlt.")};
        QFile::remove(m.path);
        return {Settled::Data::Unknown,
                gone + QStringLiteral(" A program a munkakönyvtárban lévő adatokkal indul; ellenőrizze őket.") + savedNote};
    }
    QString why;
    if (moveForward(work, folder, forward, &why)) {
        QSaveFile done(m.path);
        if (done.open(QIODevice::WriteOnly) && done.write("kesz\n" + name.toUtf8() + '\n') >= 0)
            done.commit();
        return finished(folder,
                        m.path,
                        Settled::Data::New,
                        QStringLiteral("A félbeszakadt visszatöltést a program befejezte: a mentés adatai vannak a helyükön.")
                            + savedNote);
    }
    QString backWhy;
    if (moveBack(work, folder, incoming, &backWhy))
        return finished(folder,
                        m.path,
                        Settled::Data::Old,
                        QStringLiteral("A félbeszakadt visszatöltést a program nem tudta befejezni (%1), ezért visszavonta: "
                                       "a visszatöltés előtti adatok vannak a helyükön.")
                            .arg(why));
    return {Settled::Data::Stuck,
            QStringLiteral("A félbeszakadt visszatöltést a program sem befejezni, sem visszavonni nem tudta (%1; %2). Semmit "
                           "sem törölt: a visszatöltés előtti adatok a(z) \"%3\", a mentés adatai a(z) \"%4\" mappában "
                           "vannak, egészben. A program addig nem indul el, amíg a(z) \"%3\" mappa tartalma vissza nem "
                           "került a munkakönyvtárba, és a(z) \"%5\" jelzőfájlt el nem távolították.")
                    .arg(why,
                         backWhy,
                         QDir::toNativeSeparators(folder.filePath(QStringLiteral("regi"))),
                         QDir::toNativeSeparators(folder.filePath(QStringLiteral("uj"))),
                         marker)
                + savedNote};
}

} // namespace

Settled settleRestore(const QString& workDir)
{
    const QDir work(workDir);
    for (const Marker& m : markers(workDir))
        if (Settled settled = settle(work, m); settled.data != Settled::Data::Untouched)
            return settled;
    return {};
}

} // namespace backup
