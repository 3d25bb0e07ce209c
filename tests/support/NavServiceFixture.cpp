/*
 * Sets up the NavServiceTest fixture against the local service and reads back what an invoice left
 * in the database and in the service. SetUp runs the base set-up first, then starts the service,
 * shortens the transport's default time-out and adds a customer. TearDown puts the time-out back
 * before the base tear-down.
 */
#include "NavServiceFixture.h"
#include "core/db/Database.h"
#include "core/settings/Settings.h"
#include "reporting/HttpTransport.h"

void NavServiceTest::SetUp()
{
    NavTest::SetUp();
    // A fatal failure here ends SetUp, and gtest then skips the test body.
    ASSERT_TRUE(service.start()) << "the local service needs openssl and a free port";
    HttpTransport::setDefaultTimeoutMs(timeoutMs_);
    settings().internet_kikapcsolva = false;
    settings().internet_elerheto = true;
    addCustomer({{"KOD", "V0001"},
                 {"NEV1", "Vevő Kft."},
                 {"NEV2", ""},
                 {"IRSZAM", "1011"},
                 {"VAROS", "Budapest"},
                 {"CIM", "Fő utca 2."},
                 {"ADOSZAM", "12345678-2-41"},
                 {"orszagkod", "HU"}});
}

void NavServiceTest::TearDown()
{
    // The time-out is set through the class rather than an instance, so it is restored for
    // whatever test runs next.
    HttpTransport::setDefaultTimeoutMs(60000);
    NavTest::TearDown();
}

QString NavServiceTest::header(const QString& kod, const QString& column) const
{
    return db::Database::instance().scalar("SELECT \"" + column + "\" FROM mszkifej WHERE KOD = ?", {kod}).toString();
}

QString NavServiceTest::record(const QString& kod, const QString& column) const
{
    // The send record is keyed by the invoice number with "/BSZ" appended, so kod "7" is looked up
    // as "7/BSZ".
    return db::Database::instance()
        .scalar("SELECT \"" + column + "\" FROM nav_online_szamlak WHERE szamlaszam = ?", {kod + "/BSZ"})
        .toString();
}

int NavServiceTest::requests(const QString& operation) const
{
    int n = 0;
    // A bool adds as 0 or 1, so this counts the requests whose operation matches.
    for (const auto& r : service.requests)
        n += r.operation == operation;
    return n;
}
