#include "core/db/Schema.h"
#include "core/db/Database.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

static void initSchemaResource() { Q_INIT_RESOURCE(schema); }

namespace db {

static QString resourceText(const QString& name)
{
    initSchemaResource();
    QFile f(QStringLiteral(":/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Az adatbázis leírása (%1) hiányzik a programból.").arg(name));
    return QString::fromUtf8(f.readAll());
}

QString Schema::schemaSql() { return resourceText(QStringLiteral("schema.sql")); }

static QStringList statements(const QString& script)
{
    QStringList out;
    QString current;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("--")) || t.isEmpty())
            continue;
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            out << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

void Schema::create()
{
    auto& database = Database::instance();
    Transaction tx;
    for (const QString& st : statements(schemaSql()))
        database.exec(st);
    // The days of the calendar with their name days (source and licence in the file).
    for (const QString& st : statements(resourceText(QStringLiteral("nevnapok.sql"))))
        database.exec(st);
    tx.commit();
    database.forgetColumns();
}

void Schema::upgrade()
{
    auto& database = Database::instance();
    const int version = database.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    if (version > kVersion)
        throw DbError(QStringLiteral("Az adatbázist a program egy újabb változata készítette, "
                                     "ez a változat nem tudja biztonságosan kezelni."));
    const auto isIndex = [](const QString& st) { return st.startsWith(QLatin1String("CREATE INDEX")); };
    if (version < 2) {
        // Files delivered before the numbering (0) and files of version 1: the indexes of
        // the shipped schema, of which version 2 added the lookups in any case.
        for (const QString& st : statements(schemaSql()))
            if (isIndex(st))
                database.execIgnoringError(st);
        database.exec(QStringLiteral("PRAGMA user_version = 1"));
    }
    // A step to the next version: the shipped schema's statements it needs, in one transaction.
    const auto step = [&](int to, const std::function<bool(const QString&)>& needed) {
        Transaction tx;
        for (const QString& st : statements(schemaSql()))
            if (needed(st))
                database.exec(st);
        database.exec(QStringLiteral("PRAGMA user_version = %1").arg(to));
        tx.commit();
    };
    if (version < 2) {
        // The log of requests sent to the tax authority.
        step(2, [](const QString& st) { return st.contains(QLatin1String("nav_keresek")); });
    }
    if (version < 3) {
        // The indexes the turnover reports sum along.
        step(3, [&](const QString& st) { return isIndex(st) && st.contains(QLatin1String("_forgalom ")); });
    }
    if (version < 4) {
        // The registers' search and name order through indexes: every index of the shipped
        // schema that the file lacks.
        step(4, isIndex);
    }
    // A column of the shipped schema the file lacks (a step may have been half done by hand).
    const auto addColumn = [&](const char* table, const char* column) {
        const QString def = QLatin1String(column);
        if (database
                .scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?"),
                        {QLatin1String(table), def.section(QLatin1Char(' '), 0, 0)})
                .toInt()
            == 0)
            database.exec(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN ").arg(QLatin1String(table)) + def);
    };
    if (version < 5) {
        // One reporting state per invoice, with the document fixed at closing. Older records
        // get the state their columns imply, and an invoice the authority may hold is closed.
        // An older edition took an invoice check answering "no" right after a lost reply as
        // proof that the invoice never arrived, and reopened it; a submission so judged may
        // well have arrived, and is settled with the authority like any unknown outcome.
        Transaction tx;
        for (const char* column :
             {"allapot VARCHAR(20)", "dokumentum TEXT", "bekuldes_azonosito VARCHAR(30)", "kuldes_ideje VARCHAR(30)"})
            addColumn("nav_online_szamlak", column);
        database.exec(QStringLiteral("UPDATE nav_keresek SET kimenet = 'ismeretlen' WHERE muvelet = 'manageInvoice' "
                                     "AND kimenet = 'nincs a NAV-nál'"));
        database.exec(
            QStringLiteral("UPDATE nav_online_szamlak SET allapot = CASE "
                           "WHEN COALESCE(result_kod, '') LIKE 'Rendben%' THEN 'kész' "
                           "WHEN result_kod IN ('Elutasítva', 'Hiba!') THEN 'elutasítva' "
                           "WHEN COALESCE(tranzakction_id, '') <> '' THEN 'befogadva' "
                           "WHEN EXISTS (SELECT 1 FROM nav_keresek k WHERE k.szamlaszam = nav_online_szamlak.szamlaszam "
                           "  AND k.muvelet = 'manageInvoice' AND k.kimenet IN ('elküldve', 'ismeretlen')) THEN 'elküldve' "
                           "ELSE '' END"));
        for (const auto& [table, kind] : {std::pair{"mszkifej", "BSZ"}, std::pair{"mszkifej_deviza", "DEV"}}) {
            const QString t = QLatin1String(table);
            const QString k = QLatin1String(kind);
            database.exec(QStringLiteral("UPDATE nav_online_szamlak SET allapot = 'lezárva' WHERE allapot = '' "
                                         "AND szamla_valid = 'Valid' AND szamlaszam LIKE '%/%1' AND EXISTS "
                                         "(SELECT 1 FROM \"%2\" h WHERE h.KOD || '/%1' = nav_online_szamlak.szamlaszam "
                                         "AND h.LEZARVA = 'L')")
                              .arg(k, t));
            database.exec(QStringLiteral("UPDATE \"%2\" SET LEZARVA = 'L' WHERE COALESCE(LEZARVA, '') <> 'L' AND "
                                         "KOD || '/%1' IN (SELECT szamlaszam FROM nav_online_szamlak "
                                         "WHERE allapot IN ('elküldve', 'befogadva', 'kész'))")
                              .arg(k, t));
            database.exec(QStringLiteral("UPDATE \"%2\" SET nav_status = 'Ellenőrzés alatt' WHERE KOD || '/%1' IN "
                                         "(SELECT szamlaszam FROM nav_online_szamlak WHERE allapot = 'elküldve')")
                              .arg(k, t));
        }
        database.exec(QStringLiteral("PRAGMA user_version = 5"));
        tx.commit();
    }
    if (version < 6) {
        // The login that made a submission: its exchange is looked for by it, whoever is logged
        // in later. Records sent before have none, and every exchange of the tax number counts.
        Transaction tx;
        addColumn("nav_online_szamlak", "kuldo_felhasznalo VARCHAR(45)");
        database.exec(QStringLiteral("PRAGMA user_version = 6"));
        tx.commit();
    }
    database.forgetColumns();
}

// The tables a file of any earlier version already holds; the upgrade adds only the others.
static QStringList tablesOfEveryVersion()
{
    static const QRegularExpression createTable(QStringLiteral("^CREATE TABLE IF NOT EXISTS \"(\\w+)\""));
    QStringList out;
    for (const QString& st : statements(Schema::schemaSql())) {
        const auto m = createTable.match(st);
        if (m.hasMatch() && m.captured(1) != QLatin1String("nav_keresek"))
            out << m.captured(1);
    }
    return out;
}

void Schema::openWorkingDatabase(const QString& workDir)
{
    const QString path = QDir(workDir).filePath(fileName());
    const QFileInfo info(path);
    const bool existed = info.exists();
    // SQLite takes an empty file for a new database: the upgrade below would write a partial
    // schema into what is left of a damaged one.
    if (existed && info.isFile() && info.size() == 0)
        throw DbError(QStringLiteral("Az adatbázisfájl (%1) üres (0 bájt): a tartalma elveszett (például egy megszakadt "
                                     "másolás vagy a megtelt lemez miatt), ezért a program nem indul el, és a fájlhoz "
                                     "nem nyúl. Töltse vissza a legutóbbi adatmentést; ha új, üres adatbázissal "
                                     "kezdene, törölje az üres fájlt, és indítsa újra a programot.")
                          .arg(fileName()));
    auto& database = Database::instance();
    database.open(path);
    if (existed) {
        QStringList missing;
        for (const QString& table : tablesOfEveryVersion())
            if (!database.tableExists(table))
                missing << table;
        if (!missing.isEmpty()) {
            database.close();
            throw DbError(QStringLiteral("Az adatbázisfájlból (%1) hiányzik a program %2 táblája: a fájl sérült, vagy nem "
                                         "a számlázó program adatbázisa. A program nem indul el, és a fájlhoz nem nyúl. "
                                         "Töltse vissza a legutóbbi adatmentést.")
                              .arg(fileName(), missing.join(QStringLiteral(", "))));
        }
    }
    // A new file will hold credentials and tokens: its owner's only. An existing file keeps
    // the permissions its owner gave it (a file made read-only stays read-only).
    if (!existed) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        create();
    } else {
        upgrade();
    }
}

} // namespace db
