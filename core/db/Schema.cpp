#include "core/db/Schema.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include <QSet>
#include <QSqlDriver>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <limits>
#include <sqlite3.h>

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

namespace {

// What an older file may still lack because the upgrade adds it: a column (or, without one, a
// whole table) from the schema version given on; kEveryStart: each start adds it, whatever the
// version.
constexpr int kEveryStart = std::numeric_limits<int>::max();
struct Later {
    const char* table;
    const char* column;
    int version;
};
constexpr Later kLater[] = {
    {"mszkifej", "bank", kEveryStart},
    {"ugyfelek", "ertek", kEveryStart},
    {"ugyfelek", "keszlet", kEveryStart},
    {"ugyfelek", "brutto_ertek", kEveryStart},
    {"nav_keresek", nullptr, 2},
    {"nav_online_szamlak", "allapot", 5},
    {"nav_online_szamlak", "dokumentum", 5},
    {"nav_online_szamlak", "bekuldes_azonosito", 5},
    {"nav_online_szamlak", "kuldes_ideje", 5},
    {"nav_online_szamlak", "kuldo_felhasznalo", 6},
};

// Whether a file of schema `version` must already hold the table (column empty) or the column.
bool requiredAt(int version, const QString& table, const QString& column)
{
    for (const Later& l : kLater)
        if (table.compare(QLatin1String(l.table), Qt::CaseInsensitive) == 0
            && (l.column ? column.compare(QLatin1String(l.column), Qt::CaseInsensitive) == 0 : true))
            return version >= l.version;
    return true;
}

// Every row of `sql` on a raw connection, its columns as text; false when it cannot be read.
bool rowsOf(sqlite3* h, const char* sql, const QByteArray& bound, QVector<QStringList>* out)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    if (!bound.isNull())
        sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        out->append(row);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

struct ProgramTable {
    QString name;
    QStringList columns;
};

// The program's tables with their columns, as the shipped schema makes them (read from its text:
// cheaper at every start than having SQLite make them).
const QVector<ProgramTable>& programTables()
{
    static const QVector<ProgramTable> tables = [] {
        static const QRegularExpression tableRx(QStringLiteral("^CREATE TABLE IF NOT EXISTS \"(\\w+)\""));
        static const QRegularExpression columnRx(QStringLiteral("^\\s*\"?(\\w+)\"?\\s+\\w"));
        QVector<ProgramTable> out;
        for (const QString& st : statements(Schema::schemaSql())) {
            const auto table = tableRx.match(st);
            if (!table.hasMatch())
                continue;
            ProgramTable t{table.captured(1), {}};
            const QStringList lines = st.split(QLatin1Char('\n'));
            for (qsizetype i = 1; i < lines.size(); ++i)
                if (const auto column = columnRx.match(lines.at(i)); column.hasMatch())
                    t.columns << column.captured(1);
            out << t;
        }
        return out;
    }();
    return tables;
}

QString quotedList(const QStringList& names)
{
    constexpr int kShown = 10;
    QString text = names.mid(0, kShown).join(QStringLiteral(", "));
    if (names.size() > kShown)
        text += QStringLiteral(" és még %1").arg(names.size() - kShown);
    return text;
}

} // namespace

QString SchemaCheck::foreignText() const
{
    QStringList parts;
    for (const SchemaObject& o : foreign)
        parts << QStringLiteral("a(z) \"%1\" %2")
                     .arg(o.name, o.type == QLatin1String("view") ? QStringLiteral("nézet") : QStringLiteral("trigger"));
    return parts.join(QStringLiteral(", "));
}

SchemaCheck Schema::inspect(sqlite3* h)
{
    SchemaCheck out;
    QVector<QStringList> version, objects;
    if (!rowsOf(h, "PRAGMA user_version", {}, &version) || version.isEmpty()
        || !rowsOf(h, "SELECT type, name, COALESCE(sql, '') FROM sqlite_master", {}, &objects)) {
        out.fault = QStringLiteral("a szerkezete nem olvasható");
        return out;
    }
    const int v = version.at(0).value(0).toInt();
    if (v > kVersion) {
        out.newer = true;
        out.fault = QStringLiteral("a program egy újabb változata készítette, ez a változat nem tudja biztonságosan kezelni");
        return out;
    }
    QSet<QString> realTables;
    for (const QStringList& o : objects) {
        const QString& type = o.at(0);
        if (type == QLatin1String("trigger") || type == QLatin1String("view"))
            out.foreign.append({type, o.at(1)});
        else if (type == QLatin1String("table") && !o.at(2).startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            realTables.insert(o.at(1).toLower());
    }
    QStringList missingTables, missingColumns;
    for (const ProgramTable& t : programTables()) {
        if (!realTables.contains(t.name.toLower())) {
            if (requiredAt(v, t.name, {}))
                missingTables << t.name;
            continue;
        }
        QVector<QStringList> present;
        rowsOf(h, "SELECT lower(name) FROM pragma_table_info(?1)", t.name.toUtf8(), &present);
        QSet<QString> have;
        for (const QStringList& c : present)
            have.insert(c.at(0));
        for (const QString& c : t.columns)
            if (!have.contains(c.toLower()) && requiredAt(v, t.name, c))
                missingColumns << t.name + QLatin1Char('.') + c;
    }
    QStringList faults;
    if (!missingTables.isEmpty())
        faults << QStringLiteral("hiányzik a program %1 táblája").arg(quotedList(missingTables));
    if (!missingColumns.isEmpty())
        faults << QStringLiteral("hiányzik a program %1 mezője").arg(quotedList(missingColumns));
    out.fault = faults.join(QStringLiteral("; "));
    return out;
}

static sqlite3* rawConnection()
{
    const QVariant h = Database::instance().handle().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

QString Schema::openWorkingDatabase(const QString& workDir)
{
    const QString path = QDir(workDir).filePath(fileName());
    const QFileInfo info(path);
    const bool existed = info.exists();
    // SQLite takes an empty file for a new database: the upgrade below would write a partial
    // schema into what is left of a damaged one.
    if (existed && info.isFile() && info.size() == 0)
        throw UnusableDatabase(QStringLiteral("Az adatbázisfájl (%1) üres (0 bájt): a tartalma elveszett (például egy "
                                              "megszakadt másolás vagy a megtelt lemez miatt), ezért a program nem indul el, "
                                              "és a fájlhoz nem nyúl. Töltse vissza a legutóbbi adatmentést; ha új, üres "
                                              "adatbázissal kezdene, törölje az üres fájlt, és indítsa újra a programot.")
                                   .arg(fileName()));
    auto& database = Database::instance();
    database.open(path);
    QString note;
    if (existed) {
        try {
            // A file that is locked, damaged or not a database shows itself at the first read.
            database.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (const DbError& e) {
            database.close();
            if (e.code() == SQLITE_NOTADB || e.code() == SQLITE_CORRUPT)
                throw UnusableDatabase(e.message(), e.sql(), e.code());
            throw;
        }
        sqlite3* h = rawConnection();
        SchemaCheck check;
        if (h)
            check = inspect(h);
        else
            check.fault = QStringLiteral("a szerkezete nem olvasható");
        if (check.newer) {
            database.close();
            throw UnusableDatabase(QStringLiteral("Az adatbázist (%1) %2.").arg(fileName(), check.fault));
        }
        if (!check.fault.isEmpty()) {
            database.close();
            throw UnusableDatabase(QStringLiteral("Az adatbázisfájl (%1) sérült, vagy nem a számlázó program adatbázisa: %2. "
                                                  "A program nem indul el, és a fájlhoz nem nyúl. Töltse vissza a legutóbbi "
                                                  "adatmentést.")
                                       .arg(fileName(), check.fault));
        }
        if (!check.foreign.isEmpty()) {
            // Nothing of the program has run on the file yet: what it did not make goes before
            // the upgrade could set a trigger off.
            Transaction tx;
            for (const SchemaObject& o : check.foreign)
                database.exec(QStringLiteral("DROP %1 IF EXISTS \"%2\"")
                                  .arg(o.type == QLatin1String("view") ? QStringLiteral("VIEW") : QStringLiteral("TRIGGER"),
                                       QString(o.name).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
            tx.commit();
            database.forgetColumns();
            note = QStringLiteral("Az adatbázisban olyan elemek voltak, amelyeket a program nem készít, és amelyek a program "
                                  "tudta nélkül módosíthatták volna az adatokat: %1. A program ezeket eltávolította, az "
                                  "adatokhoz nem nyúlt.")
                       .arg(check.foreignText());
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
    return note;
}

} // namespace db
