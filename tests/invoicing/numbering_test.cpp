/*
 * Checks how the next invoice number, a four-character year, a hyphen and a five-digit serial, is
 * derived from the last header's number and the current year. It also checks how the long number
 * gets its suffix, and that a number already held by another header is refused. The table-driven
 * cases call the static next function directly. Only the last test opens the header table through
 * the fixture and goes through nextFor.
 */
#include "InvoiceFixture.h"
#include "core/db/Dataset.h"
#include "invoicing/InvoiceNumbering.h"

TEST(InvoiceNumbering, NextNumberFromTheLastHeader)
{
    // Each case gives the last header's KOD, whether the table is empty, the year passed in and
    // the number expected back.
    const struct {
        const char* last;
        bool empty;
        const char* aktev;
        const char* kod;
    } cases[] = {
        {"", true, "2020", "2020-00001"}, // empty table
        {"2020-00041", false, "2020", "2020-00042"},
        {"2020- 0041", false, "2020", "2020-00001"}, // blank sixth character
        {"2020  0041", false, "2020", "2020-00001"},
        {"", false, "2020", "2020-00001"},           // last KOD empty
        {"2021-00001", false, "2021", "2021-00002"}, // seed row of the year change
        {"2020-00077", false, "2021", "2021-00078"}, // no seed row: the serial goes on
        {"2020-99998", false, "2020", "2020-99999"},
    };
    for (const auto& c : cases) {
        // For "2020-00041" in 2020 the serial 41 becomes 42, padded to "00042". A blank sixth
        // character or an empty last number restarts at 00001. A new year with no seed row keeps
        // counting on, so 00077 of 2020 gives 2021-00078.
        const auto r = InvoiceNumbering::next(QString::fromUtf8(c.last), c.empty, QString::fromUtf8(c.aktev));
        EXPECT_TRUE(r.ok()) << c.last << " " << r.error.toStdString();
        EXPECT_EQ(r.kod, QString::fromUtf8(c.kod)) << c.last;
    }
}

TEST(InvoiceNumbering, MendedFault_SerialPast99999OrUnreadableGivesAMessageNotANumber)
{
    const struct {
        const char* last;
        const char* aktev;
        const char* errorStart;
    } cases[] = {
        {"2020-99999", "2020", "Az év számlasorszámai elfogytak"},
        {"2020-00a41", "2020", "Az utolsó számla száma (\"2020-00a41\") nem olvasható"},
        {"2020", "2020", "Az utolsó számla száma"}, // shorter than six characters
        {"2020-00041", "20", "A tárgyév (\"20\") nem négy karakter"},
    };
    for (const auto& c : cases) {
        // The table is never empty here, so the error comes from the number or the year. A failing
        // result carries no kod, and only the start of the message is compared.
        const auto r = InvoiceNumbering::next(QString::fromUtf8(c.last), false, QString::fromUtf8(c.aktev));
        EXPECT_FALSE(r.ok()) << c.last;
        EXPECT_TRUE(r.kod.isEmpty());
        EXPECT_TRUE(r.error.startsWith(QString::fromUtf8(c.errorStart))) << r.error.toStdString();
    }
}

TEST(InvoiceNumbering, LongNumberWithAndWithoutSiteCode)
{
    // An empty site code gives only the /BSZ suffix, while a given code follows it after a further
    // slash.
    EXPECT_EQ(InvoiceNumbering::longNumber(QStringLiteral("2020-00042"), {}), QStringLiteral("2020-00042/BSZ"));
    EXPECT_EQ(InvoiceNumbering::longNumber(QStringLiteral("2020-00042"), QStringLiteral("02")),
              QStringLiteral("2020-00042/BSZ/02"));
}

TEST_F(InvoiceTest, MendedFault_NumberAlreadyInUseIsRefused)
{
    // The last row in insertion order is older than a row already holding the next number.
    addHeader(QStringLiteral("2026-00042"), QDate(2026, 3, 1));
    // This row is last in insertion order but holds 00041, so the derived 00042 collides with the
    // earlier row. nextFor must notice the collision and return the message instead of a number.
    addHeader(QStringLiteral("2026-00041"), QDate(2026, 3, 2));
    db::Dataset headers(QStringLiteral("mszkifej"));
    headers.open();
    const auto r = InvoiceNumbering::nextFor(headers, QStringLiteral("mszkifej"), QStringLiteral("2026"));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, QStringLiteral("A következő számlaszám (2026-00042) már foglalt, új számla nem vehető fel."));
}
