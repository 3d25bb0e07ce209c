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
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace backup {

QString restoreMarkerPath(const QString& workDir) { return QDir(workDir).filePath(QStringLiteral("mentes/.visszatoltes")); }

QString markedRestoreFolder(const QString& workDir)
{
    QFile marker(restoreMarkerPath(workDir));
    if (!marker.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(marker.readAll()).section(QLatin1Char('\n'), 1, 1);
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

std::shared_ptr<UnpackedTree> UnpackedTree::make(const QString& backupFolder)
{
    QByteArray name = QFile::encodeName(backupFolder + QStringLiteral("/.restore-XXXXXX"));
    if (!::mkdtemp(name.data()))
        return nullptr;
    const QString path = QFile::decodeName(name);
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
    const QFileInfo folder(path_);
    QDir work = folder.dir();
    work.cdUp();
    if (markedRestoreFolder(work.path()) != folder.fileName())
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
bool moveForward(const QDir& work, const QDir& folder, QString* why)
{
    const QString db = db::Schema::fileName();
    if (!folder.mkpath(QStringLiteral("regi"))) {
        *why = QStringLiteral("a(z) \"%1\" mappa nem hozható létre").arg(folder.filePath(QStringLiteral("regi")));
        return false;
    }
    if (present(folder.filePath(QStringLiteral("uj/")) + db)) {
        for (const QString& f : databaseFiles())
            if (present(work.filePath(f)) && !move(work.filePath(f), folder.filePath(QStringLiteral("regi/")) + f, why))
                return false;
        if (!move(folder.filePath(QStringLiteral("uj/")) + db, work.filePath(db), why))
            return false;
    }
    if (present(folder.filePath(QStringLiteral("uj/xml_most")))) {
        if (present(work.filePath(QStringLiteral("xml_most")))
            && !move(work.filePath(QStringLiteral("xml_most")), folder.filePath(QStringLiteral("regi/xml_most")), why))
            return false;
        if (!move(folder.filePath(QStringLiteral("uj/xml_most")), work.filePath(QStringLiteral("xml_most")), why))
            return false;
    }
    ::sync();
    if (const QString fault = databaseFault(work.filePath(db)); !fault.isEmpty()) {
        *why = fault;
        return false;
    }
    return true;
}

// The moves undone: what was set aside goes back, what came in goes back to the checked folder.
bool moveBack(const QDir& work, const QDir& folder, QString* why)
{
    QStringList names = databaseFiles();
    names << QStringLiteral("xml_most");
    for (const QString& f : names) {
        const QString aside = folder.filePath(QStringLiteral("regi/")) + f;
        if (!present(aside))
            continue;
        if (present(work.filePath(f)) && !move(work.filePath(f), folder.filePath(QStringLiteral("uj/")) + f, why))
            return false;
        if (!move(aside, work.filePath(f), why))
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

} // namespace

Settled settleRestore(const QString& workDir)
{
    const QDir work(workDir);
    const QString markerPath = restoreMarkerPath(workDir);
    QFile::remove(markerPath + QStringLiteral(".uj")); // a step not recorded was not taken
    QFile marker(markerPath);
    if (!marker.exists())
        return {};
    const QString savedNote = QStringLiteral(" A visszatöltés előtti adatok mentése a mentes mappában van "
                                             "(backup-v…_visszatoltes_elott.tar.xz).");
    static const QRegularExpression nameRx(QStringLiteral("^\\.restore-[A-Za-z0-9]+$"));
    const QStringList lines =
        marker.open(QIODevice::ReadOnly) ? QString::fromUtf8(marker.readAll()).split(QLatin1Char('\n')) : QStringList{};
    const QString step = lines.value(0);
    const QString name = lines.value(1);
    if (!nameRx.match(name).hasMatch()
        || !(step == QLatin1String("elokeszitve") || step == QLatin1String("csere") || step == QLatin1String("kesz")))
        return {Settled::Data::Stuck,
                QStringLiteral("Egy félbeszakadt visszatöltés jelzőfájlja (%1) nem olvasható, így nem dönthető el, mely adatok "
                               "vannak a helyükön. A program semmit sem törölt, és addig nem indul el, amíg a mentes mappa "
                               ".restore-* mappáit meg nem vizsgálták és a jelzőfájlt el nem távolították.")
                    .arg(QDir::toNativeSeparators(markerPath))};
    const QDir folder(work.filePath(QStringLiteral("mentes/")) + name);
    if (step == QLatin1String("elokeszitve"))
        return finished(folder,
                        markerPath,
                        Settled::Data::Old,
                        QStringLiteral("A visszatöltés félbeszakadt, mielőtt bármit kicserélt volna: a visszatöltés előtti "
                                       "adatok maradtak a helyükön."));
    if (step == QLatin1String("kesz"))
        return finished(folder,
                        markerPath,
                        Settled::Data::New,
                        QStringLiteral("A visszatöltés befejeződött: a mentés adatai vannak a helyükön.") + savedNote);
    QString why;
    if (moveForward(work, folder, &why)) {
        QSaveFile done(markerPath);
        if (done.open(QIODevice::WriteOnly) && done.write("kesz\n" + name.toUtf8() + '\n') >= 0)
            done.commit();
        return finished(folder,
                        markerPath,
                        Settled::Data::New,
                        QStringLiteral("A félbeszakadt visszatöltést a program befejezte: a mentés adatai vannak a helyükön.")
                            + savedNote);
    }
    QString backWhy;
    if (moveBack(work, folder, &backWhy))
        return finished(folder,
                        markerPath,
                        Settled::Data::Old,
                        QStringLiteral("A félbeszakadt visszatöltést a program nem tudta befejezni (%1), ezért visszavonta: "
                                       "a visszatöltés előtti adatok vannak a helyükön.")
                            .arg(why));
    return {Settled::Data::Stuck,
            QStringLiteral("A félbeszakadt visszatöltést a program sem befejezni, sem visszavonni nem tudta (%1; %2). Semmit "
                           "sem törölt: a visszatöltés előtti adatok a(z) \"%3\", a mentés adatai a(z) \"%4\" mappában "
                           "vannak. A program addig nem indul el, amíg az adatbázis és az xml_most mappa onnan vissza nem "
                           "került a munkakönyvtárba, és a(z) \"%5\" jelzőfájlt el nem távolították.")
                .arg(why,
                     backWhy,
                     QDir::toNativeSeparators(folder.filePath(QStringLiteral("regi"))),
                     QDir::toNativeSeparators(folder.filePath(QStringLiteral("uj"))),
                     QDir::toNativeSeparators(markerPath))};
}

} // namespace backup
