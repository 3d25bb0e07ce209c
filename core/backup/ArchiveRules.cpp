/*
 * Matches an archive member's name against the layout of the program's backups, names the tar
 * member types a check refuses, and builds the refusal text shown to the user. All three are plain
 * functions with no shared state.
 */
#include "core/backup/ArchiveRules.h"

namespace backup::rules {

Expected expectedMember(const QString& name, const QString& dbName)
{
    // The database name is tested first, so a `dbName` equal to one of the small files' names is
    // reported as Database.
    if (name == dbName)
        return Expected::Database;
    if (name == QLatin1String("szoftver.ini") || name == QLatin1String("online.conf") || name == QLatin1String("logo.jpg"))
        return Expected::File;
    if (name == QLatin1String("xml_most"))
        return Expected::Folder;
    // Every name below the exchange folder counts as InFolder, however deep. This includes
    // "xml_most/" itself, whose rest is empty.
    if (name.startsWith(QLatin1String("xml_most/")))
        return Expected::InFolder;
    return Expected::Nothing;
}

QString kindText(char type)
{
    switch (type) {
    case '1':
        return QStringLiteral("egy másik elemre mutató kemény link");
    case '2':
        return QStringLiteral("szimbolikus link");
    case '3':
    case '4':
        return QStringLiteral("eszközfájl");
    case '6':
        return QStringLiteral("névvel ellátott cső (FIFO)");
    default:
        return QStringLiteral("ismeretlen fajtájú elem");
    }
}

QString refusedText(const QString& why) { return QStringLiteral("A mentés nem tölthető vissza: ") + why; }

} // namespace backup::rules
