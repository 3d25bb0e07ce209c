// The check of a database before the program uses it (the start's and the restore's): every column
// of the shipped schema is asked for, except those a later step of the upgrade adds.
#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

using db::Database;

namespace {

class SchemaCheckTest : public DbTest {
protected:
    db::SchemaCheck inspect()
    {
        const QVariant h = Database::instance().handle().driver()->handle();
        return db::Schema::inspect(*static_cast<sqlite3* const*>(h.constData()));
    }
};

TEST_F(SchemaCheckTest, EveryColumnOfTheShippedSchemaIsMissedWhereTheUpgradeWouldNotAddIt)
{
    auto& d = Database::instance();
    // Some six hundred schema changes, each rolled back: kept in memory.
    d.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    d.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    ASSERT_EQ(inspect().fault, QString());
    // What each start adds, whatever the version, and what version 6 adds to a file of version 5.
    const QStringList addedAtStart{QStringLiteral("mszkifej.bank"),
                                   QStringLiteral("ugyfelek.ertek"),
                                   QStringLiteral("ugyfelek.keszlet"),
                                   QStringLiteral("ugyfelek.brutto_ertek")};
    int columns = 0;
    for (const QVariant& table : d.keptColumn(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                                             "NOT LIKE 'sqlite%' ORDER BY name"))) {
        for (const QVariant& column :
             d.keptColumn(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk = 0"), {table})) {
            const QString name = table.toString() + QLatin1Char('.') + column.toString();
            SCOPED_TRACE(name.toStdString());
            db::Transaction tx; // rolled back
            // A column an index holds cannot be dropped.
            if (!d.execIgnoringError(
                    QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN \"%2\"").arg(table.toString(), column.toString())))
                continue;
            ++columns;
            const QString fault = inspect().fault;
            if (addedAtStart.contains(name))
                EXPECT_EQ(fault, QString());
            else
                EXPECT_TRUE(fault.contains(name)) << fault.toStdString();
        }
    }
    EXPECT_GT(columns, 600);
    EXPECT_EQ(inspect().fault, QString()) << "each drop was rolled back";

    // A file of the version before lacks the sending login's column until the upgrade adds it.
    d.exec(QStringLiteral("ALTER TABLE nav_online_szamlak DROP COLUMN kuldo_felhasznalo"));
    d.exec(QStringLiteral("PRAGMA user_version = 5"));
    EXPECT_EQ(inspect().fault, QString());
}

} // namespace
