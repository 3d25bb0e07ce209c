/*
 * Checks the naptar1 table that a fresh database is seeded with. The table has 366 rows keyed by
 * KOD in MM.DD form, and sample days carry their NEV text. Only 02.29 has an empty NEV, and no NEV
 * contains õ or û.
 */
#include "TestEnv.h"
#include "core/db/Database.h"
#include <QSqlQuery>

using NamedDaysSeedTest = DbTest;

// A new database holds every day of a leap year with the Hungarian name days.
TEST_F(NamedDaysSeedTest, FreshDatabaseHoldsTheDaysOfTheCalendarWithTheirNames)
{
    auto& d = db::Database::instance();
    // The distinct KOD count equals the row count, so no day appears twice.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(DISTINCT KOD) FROM naptar1")).toInt(), 366);
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM naptar1")).toInt(), 366);
    const struct {
        const char* kod;
        const char* nev;
    } days[] = {
        {"01.01", "Fruzsina"},
        {"01.12", "Ernő, Cézár"},
        {"02.24", "Mátyás"},
        {"02.29", ""},
        {"03.15", "Kristóf"},
        {"11.03", "Győző"},
        {"12.24", "Ádám, Éva"},
        {"12.31", "Szilveszter"},
    };
    for (const auto& day : days)
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT NEV FROM naptar1 WHERE KOD = ?"), {QString::fromLatin1(day.kod)}).toString(),
                  QString::fromUtf8(day.nev))
            << day.kod;
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM naptar1 WHERE NEV = '' AND KOD <> '02.29'")).toInt(), 0);
    // õ and û are letters distinct from ő and ű, and no seeded name may contain them.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM naptar1 WHERE NEV LIKE '%õ%' OR NEV LIKE '%û%'")).toInt(), 0);
}
