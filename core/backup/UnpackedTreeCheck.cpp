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
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backup {

namespace {

// True when any UTF-16 unit of the name is below 0x20; such a name is refused whatever
// expectedMember would say of it.
bool controlCharacter(const QString& name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
}

} // namespace

namespace rules {

// Returns empty when the unpacked tree may be put in place, otherwise the reason. Each entry is
// read with lstat, so a link is judged as a link and is not followed. Each top-level entry must be
// a kind expectedMember accepts under its name. Everything under xml_most is walked and counted
// against the limits, and the database is then checked by databaseFault.
QString treeFault(const QString& root)
{
    const QString dbName = db::Schema::fileName();
    const auto kindOf = [](const QString& path, struct stat* st) { return ::lstat(QFile::encodeName(path).constData(), st); };
    const auto notPlain = [](const QString& name, const struct stat& st) -> QString {
        // A regular file with more than one link shares its contents with another path, so it is
        // refused like the other kinds that are not plain.
        if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1))
            return {};
        // A one-character kind code that kindText turns into words for the refusal; '?' stands for
        // any kind not listed.
        const char type = S_ISLNK(st.st_mode)            ? '2'
            : S_ISREG(st.st_mode)                        ? '1'
            : S_ISFIFO(st.st_mode)                       ? '6'
            : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? '3'
                                                         : '?';
        return refusedText(
            QStringLiteral("a(z) \"%1\" eleme %2; a mentésben csak közönséges fájl és mappa lehet.").arg(name, kindText(type)));
    };
    // What is put in place must be the user's to read and write (the script sets it so): a folder
    // that cannot be read would also keep this walk from seeing what it holds.
    const auto notOurs = [](const QString& name, const struct stat& st) -> QString {
        // A folder also needs the search bit so that its entries can be walked; a file needs only
        // read and write.
        const mode_t needed = S_ISDIR(st.st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR);
        if (st.st_uid == ::geteuid() && (st.st_mode & needed) == needed)
            return {};
        return refusedText(QStringLiteral("a kibontott \"%1\" nem olvasható és írható a programot futtató felhasználó "
                                          "számára.")
                               .arg(name));
    };
    bool hasDb = false;
    qint64 members = 0, bytes = 0, dbBytes = 0;
    const QDir top(root);
    // Hidden and System make dot-files and special entries show up, so they are checked rather
    // than silently skipped.
    for (const QString& name : top.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat st {};
        if (kindOf(top.filePath(name), &st) != 0)
            return refusedText(QStringLiteral("a kibontott \"%1\" nem olvasható.").arg(name));
        if (QString odd = notPlain(name, st); !odd.isEmpty())
            return odd;
        if (QString odd = notOurs(name, st); !odd.isEmpty())
            return odd;
        // Treating a name with a control character as Nothing makes the match below fail for it.
        const Expected expected = controlCharacter(name) ? Expected::Nothing : expectedMember(name, dbName);
        const bool file = S_ISREG(st.st_mode);
        if (expected == Expected::Database && !file)
            return refusedText(QStringLiteral("az adatbázis (\"%1\") a mentésben mappaként szerepel, nem fájlként.").arg(name));
        // The kinds must match: the database and the expected files must be regular files, and an
        // expected folder must not be one.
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
    // A tree without the database is refused, even when everything else passes.
    if (!hasDb)
        return QStringLiteral("A mentésben nincs adatbázis (%1).").arg(dbName);
    // Only xml_most is walked in depth; any other accepted top-level folder counts as one member
    // and is not entered.
    const QString folder = top.filePath(QStringLiteral("xml_most"));
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The member limit grows with the database. For example, a database of 3 × kDbBytesPerMember
    // bytes allows kBaseMembers + 3 members in all, with the top-level entries already counted.
    const qint64 plausible = kBaseMembers + dbBytes / kDbBytesPerMember;
    while (it.hasNext()) {
        const QString path = it.next();
        // The name is made relative to root for the messages: a root of "/w/.restore-a" and a path
        // of "/w/.restore-a/xml_most/x" give "xml_most/x".
        const QString name = path.mid(root.size() + 1);
        struct stat st {};
        if (kindOf(path, &st) != 0)
            return refusedText(QStringLiteral("a kibontott \"%1\" nem olvasható.").arg(name));
        if (QString odd = notPlain(name, st); !odd.isEmpty())
            return odd;
        if (QString odd = notOurs(name, st); !odd.isEmpty())
            return odd;
        if (controlCharacter(name))
            return refusedText(QStringLiteral("a(z) \"%1\" nem a program adatai közül való.").arg(name));
        ++members;
        bytes += onDisk(S_ISREG(st.st_mode) ? st.st_size : 0);
        // The limits are tested after each entry, so an oversized tree stops the walk as soon as
        // it passes one.
        if (members > plausible || bytes > kMaxUnpackedBytes)
            return refusedText(QStringLiteral("kibontva több fájlt vagy adatot tartalmaz, mint amennyi a program adatai "
                                              "között lehet."));
    }
    // The costly SQLite check runs last, only on a tree that passed everything else.
    if (QString fault = databaseFault(top.filePath(dbName)); !fault.isEmpty())
        return fault;
    return {};
}

} // namespace rules

// Checks are made in order and each gives its own text: the file header, then SQLite's
// integrity_check on a read-only URI connection, then Schema::inspect on the same handle, whose
// results are checked as newer, then fault, then foreign.
QString databaseFault(const QString& path)
{
    QString damaged =
        QStringLiteral("A mentésben lévő adatbázis sérült vagy nem a program adatbázisa, ezért nem tölthető vissza.");
    QFile f(path);
    // The first 16 bytes must be SQLite's header string, including its NUL. A short or unreadable
    // file gets the damaged text without SQLite ever opening it.
    if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3\0", 16))
        return damaged;
    f.close();
    sqlite3* h = nullptr;
    // Read only, and no journal or lock file made beside it: the tree stays what was checked.
    const QByteArray uri = "file:" + QUrl::fromLocalFile(path).toEncoded(QUrl::RemoveScheme) + "?mode=ro";
    bool ok = sqlite3_open_v2(uri.constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW
        && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0 && sqlite3_step(st) == SQLITE_DONE;
    // Finalizing a null statement does nothing, so this is reached on every path. The handle is
    // closed below even when the open failed.
    sqlite3_finalize(st);
    // The same check of the schema as the start's, so that what is put in place also starts.
    const db::SchemaCheck check = ok ? db::Schema::inspect(h) : db::SchemaCheck{};
    sqlite3_close(h);
    if (!ok)
        return damaged;
    // A newer schema is tested before the fault text, so it gets a refusal rather than the damaged
    // message.
    if (check.newer)
        return rules::refusedText(QStringLiteral("az adatbázisát %1.").arg(check.fault));
    if (!check.fault.isEmpty())
        return QStringLiteral("A mentésben lévő adatbázis sérült vagy nem a program adatbázisa (%1), ezért nem tölthető vissza.")
            .arg(check.fault);
    if (!check.foreign.isEmpty())
        return rules::refusedText(QStringLiteral("az adatbázisában olyan elemek vannak, amelyeket a program nem készít, és "
                                                 "amelyek a program indulásakor észrevétlenül módosíthatnák az adatokat: %1.")
                                      .arg(check.foreignText()));
    return {};
}
} // namespace backup
