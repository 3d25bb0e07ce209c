/*
 * Tests the taxpayer-number query against a local authority service started for each test. SetUp
 * starts the service, shortens the HTTP timeout and registers one known taxpayer. The tests call
 * taxpayer::vevoadoszam_ell directly, feed raw strings to taxpayer::readReply, or go through
 * customerrules::navCheck once setTaxpayerQuery has injected the query. They then check the
 * requests the service recorded, the XML files saved under the fixture path and the database rows.
 * TearDown clears the injected query and restores the default timeout so neither carries over to
 * later tests.
 */
#include "LocalNavService.h"
#include "NavFixture.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/registers/CustomerRules.h"
#include "reporting/HttpTransport.h"
#include "reporting/TaxpayerQuery.h"
#include "reporting/TechUser.h"
#include <QSqlQuery>
#include <QFile>
#include <gmock/gmock.h>

using customerrules::TaxpayerAnswer;
using ::testing::HasSubstr;

// The taxpayer query against the local authority service, alone and from the customer register.
class TaxpayerQuery : public NavTest {
protected:
    void SetUp() override
    {
        NavTest::SetUp();
        // A fatal failure here skips the test body, so no test runs without the service.
        ASSERT_TRUE(service.start()) << "the local service needs openssl and a free port";
        // Each request in these tests is bounded to 3000 ms, and TearDown puts back 60000.
        HttpTransport::setDefaultTimeoutMs(3000);
        // Only 12345676 is registered here, and the other numbers used below come back as not
        // valid.
        service.taxpayers.insert("12345676", "Minta Kereskedelmi Kft.");
    }
    void TearDown() override
    {
        customerrules::setTaxpayerQuery({});
        HttpTransport::setDefaultTimeoutMs(60000);
        NavTest::TearDown();
    }
    // Reads a saved file under the fixture path. A missing file yields an empty array, which the
    // failure loop uses to show that no reply was kept.
    QByteArray bytes(const QString& relative)
    {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    LocalNavService service;
};

TEST_F(TaxpayerQuery, KnownUnknownAndFailedAnswers)
{
    // For a known number, info carries the name and city, and exactly one schema-clean
    // queryTaxpayer request goes out.
    const TaxpayerAnswer known = taxpayer::vevoadoszam_ell("12345676");
    ASSERT_EQ(known.kind, TaxpayerAnswer::Kind::Valid) << known.why.toStdString();
    EXPECT_THAT(known.info.toStdString(), HasSubstr(" Minta Kereskedelmi Kft."));
    EXPECT_THAT(known.info.toStdString(), HasSubstr(" Budapest"));
    ASSERT_EQ(service.requests.size(), 1);
    EXPECT_EQ(service.requests[0].operation, "queryTaxpayer");
    EXPECT_EQ(service.requests[0].schemaErrors, "");
    // The request is saved as querytaxpayer_<number>.xml, and its requestId starts with QT100000.
    const QByteArray request = bytes("xml_most/adoszamok/querytaxpayer_12345676.xml");
    EXPECT_THAT(request.toStdString(), HasSubstr("<taxNumber>12345676</taxNumber>"));
    EXPECT_THAT(request.toStdString(), HasSubstr("<requestId>QT100000"));
    // The reply file is written with a UTF-8 byte order mark.
    EXPECT_TRUE(bytes("xml_most/adoszamok/querytaxpayer_12345676_reply.xml").startsWith("\xEF\xBB\xBF"));

    // An unknown number is Invalid with empty info, yet its reply is still saved.
    const TaxpayerAnswer unknown = taxpayer::vevoadoszam_ell("10000001");
    EXPECT_EQ(unknown.kind, TaxpayerAnswer::Kind::Invalid);
    EXPECT_EQ(unknown.info, "");
    EXPECT_FALSE(bytes("xml_most/adoszamok/querytaxpayer_10000001_reply.xml").isEmpty()) << "kept for the caller";

    // A server error, an unparsable body and an HTML page each give NotAsked with a reason, and no
    // reply file is left for 11111111.
    for (auto mode : {LocalNavService::Mode::Http500, LocalNavService::Mode::Garbage, LocalNavService::Mode::HtmlBody}) {
        service.setMode(mode);
        const TaxpayerAnswer failed = taxpayer::vevoadoszam_ell("11111111");
        EXPECT_EQ(failed.kind, TaxpayerAnswer::Kind::NotAsked);
        EXPECT_FALSE(failed.why.isEmpty());
        EXPECT_TRUE(bytes("xml_most/adoszamok/querytaxpayer_11111111_reply.xml").isEmpty());
    }
    service.setMode(LocalNavService::Mode::Normal);

    const int before = service.requests.size();
    // Seven digits, a letter, a path and nine digits are refused before any request is sent.
    for (const char* wrong : {"1234567", "1234567X", "../../x1", "123456789"}) {
        const TaxpayerAnswer refused = taxpayer::vevoadoszam_ell(wrong);
        EXPECT_EQ(refused.kind, TaxpayerAnswer::Kind::NotAsked) << wrong;
    }
    EXPECT_EQ(service.requests.size(), before) << "only eight digits go out";
}

TEST_F(TaxpayerQuery, ReplyIsReadAsXml)
{
    // The validity in a comment or a text of another element does not count.
    const TaxpayerAnswer a = taxpayer::readReply(
        "<QueryTaxpayerResponse xmlns=\"http://schemas.nav.gov.hu/OSA/2.0/api\"><!-- <taxpayerValidity>true"
        "</taxpayerValidity> --><result><funcCode>OK</funcCode><message>&lt;taxpayerValidity&gt;true&lt;/"
        "taxpayerValidity&gt;</message></result><taxpayerValidity>false</taxpayerValidity></QueryTaxpayerResponse>");
    // Only the real taxpayerValidity element, which is false here, decides the answer.
    EXPECT_EQ(a.kind, TaxpayerAnswer::Kind::Invalid);
    // Bodies that are not the expected XML give NotAsked rather than Invalid.
    EXPECT_EQ(taxpayer::readReply("<html><body>Karbantartás</body></html>").kind, TaxpayerAnswer::Kind::NotAsked);
    EXPECT_EQ(taxpayer::readReply("nem xml").kind, TaxpayerAnswer::Kind::NotAsked);
}

TEST_F(TaxpayerQuery, CustomerRegisterChecksOneAndAll)
{
    // The register reaches the local service only through this injected function.
    customerrules::setTaxpayerQuery(&taxpayer::vevoadoszam_ell);
    db::Database& d = db::Database::instance();
    d.begin();
    // Inserts customers 00001 to 00050 in one transaction, all marked valid. Only the first has
    // the known number, in the long form 12345676-2-41; the rest get 20000001 to 20000049.
    for (int i = 0; i < 50; ++i)
        d.exec("INSERT INTO ugyfelek (KOD, NEV1, CIM, ADOSZAM, adoszama_ervenyes, nav_kategoria) VALUES (?, ?, '', ?, 1, ?)",
               {QString::asprintf("%05d", i + 1),
                QString("Vevő %1").arg(i + 1),
                i == 0 ? QString("12345676-2-41") : QString::asprintf("%08d", 20000000 + i),
                QStringLiteral("BK Belföldi cég,válalkozás")});
    d.commit();
    db::Dataset customers("ugyfelek");
    customers.setOrder({"KOD"});
    customers.open();
    const qint64 first = d.scalar("SELECT id FROM ugyfelek WHERE KOD = '00001'").toLongLong();
    // The long form still comes back valid, and the service's info is stored in informacio_nav.
    EXPECT_EQ(customerrules::navCheck(customers, first), QString("Az adószám érvényes."));
    EXPECT_THAT(d.scalar("SELECT informacio_nav FROM ugyfelek WHERE KOD = '00001'").toString().toStdString(),
                HasSubstr("Minta Kereskedelmi Kft."));

    // A failed check returns a message but leaves adoszama_ervenyes and nav_kategoria unchanged.
    service.setMode(LocalNavService::Mode::Http500);
    const std::optional<QString> failed = customerrules::navCheck(customers, first);
    ASSERT_TRUE(failed);
    EXPECT_THAT(failed->toStdString(), HasSubstr("nem sikerült ellenőrizni"));
    EXPECT_EQ(d.scalar("SELECT adoszama_ervenyes FROM ugyfelek WHERE KOD = '00001'").toInt(), 1);
    EXPECT_EQ(d.scalar("SELECT nav_kategoria FROM ugyfelek WHERE KOD = '00001'").toString(), "BK Belföldi cég,válalkozás");
    service.setMode(LocalNavService::Mode::Normal);

    service.requests.clear();
    QStringList said;
    // Checks each customer. This gives 50 requests, one valid and 49 unknown answers, and 49 rows
    // set to invalid.
    for (const qint64 id : QVector<qint64>(customers.ids()))
        said << customerrules::navCheck(customers, id).value_or(QString());
    EXPECT_EQ(service.requests.size(), 50);
    EXPECT_EQ(said.count(QStringLiteral("Az adószám érvényes.")), 1);
    EXPECT_EQ(said.count(QStringLiteral("Az adószám nem ismert.")), 49);
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM ugyfelek WHERE adoszama_ervenyes = 0").toInt(), 49);
}

TEST_F(TaxpayerQuery, TwoQueriesWithinOneSecondCarryDifferentRequestIds)
{
    // The clock of the tests stands still: both requests are made in the same second.
    taxpayer::vevoadoszam_ell("12345676");
    taxpayer::vevoadoszam_ell("12345676");
    ASSERT_EQ(service.requests.size(), 2);
    // The service counts any requestId it has already seen, and none may repeat.
    EXPECT_EQ(service.repeatedIds, 0);
    auto idOf = [](const QByteArray& body) {
        // The offset 11 is the length of "<requestId>", so the slice is the text between the tags.
        const int from = body.indexOf("<requestId>") + 11;
        return body.mid(from, body.indexOf("</requestId>") - from);
    };
    const QByteArray first = idOf(service.requests[0].body);
    const QByteArray second = idOf(service.requests[1].body);
    EXPECT_NE(first, second);
    for (const QByteArray& id : {first, second}) {
        EXPECT_TRUE(id.startsWith("QT100000")) << id.toStdString();
        // Each id keeps the QT100000 prefix and is at most 30 characters long.
        EXPECT_LE(id.size(), 30) << id.toStdString();
    }
}

TEST_F(TaxpayerQuery, MendedFault_TaxpayerQueriesAndConnectionTestsAreLoggedUnderNoInvoice)
{
    auto& d = db::Database::instance();
    // Invoice rows exist, yet neither of the following calls may be logged against one of them.
    d.exec("INSERT INTO nav_online_szamlak (szamlaszam, szamla_valid) VALUES ('2026-00001/BSZ', 'Valid'), "
           "('2026-00002/DEV', 'Valid')");
    ASSERT_EQ(taxpayer::vevoadoszam_ell("12345676").kind, TaxpayerAnswer::Kind::Valid);
    const techuser::TestResult t = techuser::testConnection({kLogin, kPassword, kExchangeKey, kSignKey}, techuser::load());
    EXPECT_TRUE(t.ok) << t.message.toStdString();
    // COALESCE turns a null invoice number into an empty string, so both log entries read [].
    QSqlQuery q = d.exec("SELECT muvelet, COALESCE(szamlaszam, '') FROM nav_keresek ORDER BY id");
    QStringList logged;
    while (q.next())
        logged << q.value(0).toString() + " [" + q.value(1).toString() + "]";
    EXPECT_EQ(logged, QStringList({"queryTaxpayer []", "tokenExchange []"}));
}
