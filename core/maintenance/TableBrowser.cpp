/*
 * Answers the raw table browser from SQLite's own catalogue: the list of tables, the exact name
 * behind what was typed, Hungarian error texts, and which columns are masked. Each lookup reads
 * the catalogue again, so a table added or dropped shows at once.
 */
#include "core/maintenance/TableBrowser.h"
#include "core/db/Database.h"

namespace maintenance {

QStringList browsableTables()
{
    QStringList out;
    QSqlQuery q = db::Database::instance().exec(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                       "ORDER BY name"));
    while (db::nextRow(q))
        out << q.value(0).toString();
    return out;
}

QString resolveTable(const QString& typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return {};
    for (const QString& t : browsableTables()) {
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    return {};
}

QString noSuchTableText(const QString& typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Hiba: nincs megadva a tábla neve. Írja be a megnyitandó tábla nevét (például mszkifej), "
                              "majd nyomja meg a Megnyitás gombot.");
    return QStringLiteral("Hiba: az adatbázisban nincs „%1” nevű tábla. A megnyitható táblák: %2.")
        .arg(name.left(60), browsableTables().join(QStringLiteral(", ")));
}

QString cannotOpenText(const QString& table, const QString& cause)
{
    return QStringLiteral("Hiba: a(z) „%1” tábla nem nyitható meg: %2").arg(table, cause);
}

bool isSecretColumn(const QString& table, const QString& column)
{
    if (table.compare(QLatin1String("nav_tech_user"), Qt::CaseInsensitive) != 0)
        return false;
    // Table and column names compare without regard to letter case, so
    // NAV_TECH_USER.Techn_User_Password is masked too.
    for (const char* c : {"techn_user_password", "techn_user_signkey", "techn_user_changekey"}) {
        if (column.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString maskedText() { return QStringLiteral("********"); }

} // namespace maintenance
