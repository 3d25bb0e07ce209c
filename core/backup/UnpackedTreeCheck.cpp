// The check of what tar unpacked from an archive, the tree itself as it will be put in place, and
// of a database by SQLite.
#include "core/backup/ArchiveRules.h"
#include "core/backup/RestoreFiles.h"
#include "core/db/Schema.h"
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <iterator>
#include <sqlite3.h>
#include <sys/stat.h>

namespace backup {

namespace {

// The tables every edition's database has.
constexpr const char* kProgramTables[] = {"system", "ugyfelek", "cikktorzs", "mszkifej", "mktet"};

bool controlCharacter(const QString& name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
}

} // namespace

namespace rules {

QString treeFault(const QString& root)
{
    const QString dbName = db::Schema::fileName();
    const auto kindOf = [](const QString& path, struct stat* st) { return ::lstat(QFile::encodeName(path).constData(), st); };
    const auto notPlain = [](const QString& name, const struct stat& st) -> QString {
        if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1))
            return {};
        const char type = S_ISLNK(st.st_mode)            ? '2'
            : S_ISREG(st.st_mode)                        ? '1'
            : S_ISFIFO(st.st_mode)                       ? '6'
            : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? '3'
                                                         : '?';
        return refusedText(
            QStringLiteral("a(z) \"%1\" eleme %2; a mentésben csak közönséges fájl és mappa lehet.").arg(name, kindText(type)));
    };
    bool hasDb = false;
    qint64 members = 0, bytes = 0, dbBytes = 0;
    const QDir top(root);
    for (const QString& name : top.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat st {};
        if (kindOf(top.filePath(name), &st) != 0)
            return refusedText(QStringLiteral("a kibontott \"%1\" nem olvasható.").arg(name));
        if (QString odd = notPlain(name, st); !odd.isEmpty())
            return odd;
        const Expected expected = controlCharacter(name) ? Expected::Nothing : expectedMember(name, dbName);
        const bool file = S_ISREG(st.st_mode);
        if (expected == Expected::Database && !file)
            return refusedText(QStringLiteral("az adatbázis (\"%1\") a mentésben mappaként szerepel, nem fájlként.").arg(name));
        if (!((expected == Expected::Database && file) || (expected == Expected::File && file)
              || (expected == Expected::Folder && !file)))
            return refusedText(QStringLiteral("a(z) \"%1\" nem a program adatai közül való.").arg(name));
        ++members;
        bytes += onDisk(file ? st.st_size : 0);
        if (expected == Expected::Database) {
            hasDb = true;
            dbBytes = st.st_size;
        }
    }
    if (!hasDb)
        return QStringLiteral("A mentésben nincs adatbázis (%1).").arg(dbName);
    const QString folder = top.filePath(QStringLiteral("xml_most"));
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const qint64 plausible = kBaseMembers + dbBytes / kDbBytesPerMember;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = path.mid(root.size() + 1);
        struct stat st {};
        if (kindOf(path, &st) != 0)
            return refusedText(QStringLiteral("a kibontott \"%1\" nem olvasható.").arg(name));
        if (QString odd = notPlain(name, st); !odd.isEmpty())
            return odd;
        if (controlCharacter(name))
            return refusedText(QStringLiteral("a(z) \"%1\" nem a program adatai közül való.").arg(name));
        ++members;
        bytes += onDisk(S_ISREG(st.st_mode) ? st.st_size : 0);
        if (members > plausible || bytes > kMaxUnpackedBytes)
            return refusedText(QStringLiteral("kibontva több fájlt vagy adatot tartalmaz, mint amennyi a program adatai "
                                              "között lehet."));
    }
    if (QString fault = databaseFault(top.filePath(dbName)); !fault.isEmpty())
        return fault;
    return {};
}

} // namespace rules

QString databaseFault(const QString& path)
{
    QString damaged =
        QStringLiteral("A mentésben lévő adatbázis sérült vagy nem a program adatbázisa, ezért nem tölthető vissza.");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3\0", 16))
        return damaged;
    f.close();
    sqlite3* h = nullptr;
    // Read only, and no journal or lock file made beside it: the tree stays what was checked.
    const QByteArray uri = "file:" + QUrl::fromLocalFile(path).toEncoded(QUrl::RemoveScheme) + "?mode=ro";
    bool ok = sqlite3_open_v2(uri.constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
    auto single = [h](const QByteArray& sql, QByteArray* value) {
        sqlite3_stmt* st = nullptr;
        bool one = sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
        if (one)
            *value = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        one = one && sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        return one;
    };
    QByteArray verdict, tables, version;
    QByteArray names;
    for (const char* t : kProgramTables)
        names += QByteArray(names.isEmpty() ? "'" : ", '") + t + '\'';
    ok = ok && single("PRAGMA integrity_check", &verdict) && verdict == "ok"
        && single("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (" + names + ")", &tables)
        && tables.toInt() == int(std::size(kProgramTables)) && single("PRAGMA user_version", &version);
    sqlite3_close(h);
    if (!ok)
        return damaged;
    if (version.toInt() > db::Schema::kVersion)
        return rules::refusedText(
            QStringLiteral("az adatbázisát a program egy újabb változata készítette, ez a változat nem tudja "
                           "biztonságosan kezelni."));
    return {};
}
} // namespace backup
