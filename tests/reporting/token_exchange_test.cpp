/*
 * Tests TFnavonline_indy's token exchange and decryption against LocalNavService, a local HTTPS
 * service started in SetUp that records each request's operation and schema errors.
 * locateOrAppendRecord() selects the invoice row in nav_online_szamlak. exchangeToken() sends the
 * request and writes the timestamp, request id, encoded token and validity into that row.
 * decryptToken() then turns the stored token into the clear one in last(). On failure, the tests
 * check which columns are cleared and which are kept, and that the Result carries a Hungarian
 * message. The shortened HTTP timeout set in SetUp keeps stalled cases quick.
 */
#include "LocalNavService.h"
#include "NavFixture.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "reporting/HttpTransport.h"
#include "reporting/NavCrypto.h"
#include "reporting/TFnavonline_indy.h"
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>

// The client against the local authority service.
class TokenExchange : public NavTest {
protected:
    // The base fixture is set up before the service starts. The 1500 ms timeout makes the
    // stalled-server case end fast, and that case's expected message quotes this same value as
    // "1,5".
    void SetUp() override
    {
        NavTest::SetUp();
        ASSERT_TRUE(service.start()) << "the local service needs openssl and a free port";
        HttpTransport::setDefaultTimeoutMs(1500);
    }
    void TearDown() override
    {
        // Puts the timeout back to 60000 ms before the base fixture tears down, so later tests do
        // not inherit 1500 ms.
        HttpTransport::setDefaultTimeoutMs(60000);
        NavTest::TearDown();
    }

    // A record whose token columns hold an earlier exchange.
    void earlierToken(TFnavonline_indy& c)
    {
        // Writes marker values into the three token columns, so a test can tell a column cleared
        // by a refusal (empty) from one left untouched (still a marker).
        c.locateOrAppendRecord("2020-00001/BSZ");
        c.records().edit();
        c.records().setValue("tokenexchange", "ELOZO");
        c.records().setValue("live_connect_start", "tol");
        c.records().setValue("live_connect_end", "ig");
        c.records().post();
    }

    QSqlQuery record()
    {
        // Reads the five columns of the one fixed invoice, in SELECT order 0 to 4. next() moves
        // onto that row so callers can use value(i) at once.
        QSqlQuery q = db::Database::instance().exec(
            "SELECT timestamp, requestid, tokenexchange, live_connect_start, live_connect_end FROM nav_online_szamlak "
            "WHERE szamlaszam = '2020-00001/BSZ'");
        q.next();
        return q;
    }

    LocalNavService service;
};

// The timestamp and request id in the row equal what last() reports for the call. The token
// columns equal what the service issued. The handshake memo holds "OK" followed by the same three
// values.
TEST_F(TokenExchange, SucceedsAndRecordsTheTokenAsTheAuthorityWroteIt)
{
    TFnavonline_indy c;
    c.locateOrAppendRecord("2020-00001/BSZ");
    const TFnavonline_indy::Result r = c.exchangeToken();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.message.isEmpty());
    ASSERT_EQ(service.requests.size(), 1);
    EXPECT_EQ(service.requests[0].operation, "tokenExchange");
    EXPECT_EQ(service.requests[0].schemaErrors, "");

    QSqlQuery q = record();
    EXPECT_EQ(q.value(0).toString(), c.last().longTimestamp);
    EXPECT_EQ(q.value(1).toString(), c.last().requestId);
    EXPECT_TRUE(c.last().requestId.startsWith("RA100000"));
    EXPECT_EQ(q.value(2).toString().size(), 88);
    EXPECT_EQ(q.value(2).toString(), service.issuedEncodedTokens.value(0));
    EXPECT_EQ(q.value(3).toString(), service.validityFrom);
    EXPECT_EQ(q.value(4).toString(), service.validityTo);
    EXPECT_EQ(c.memos().handshake,
              QStringList({"OK", service.issuedEncodedTokens.value(0), service.validityFrom, service.validityTo}));
    EXPECT_TRUE(c.memos().tokenExchange.join("\n").contains("<TokenExchangeRequest"));
    // Requests, replies and tokens lie in a folder only the user can read.
    EXPECT_EQ(QFile::permissions(path("xml_most/2020-00001BSZ")) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // The stored reply is re-indented XML.
    EXPECT_TRUE(readText("xml_most/2020-00001BSZ/handshake.xml").contains("\n  <result>"));

    // Decryption must yield the token the service issued. The loop then checks that no run-log
    // line contains the clear token.
    ASSERT_TRUE(c.decryptToken().ok);
    EXPECT_EQ(c.last().token, service.issuedTokens.value(0));
    EXPECT_EQ(c.last().decryptedToken.size(), 48);
    for (const QString& l : c.memos().runLog)
        EXPECT_FALSE(l.contains(c.last().token)) << "decrypted token shown in clear";
}

// Each case starts its own service with one credential changed, so the exchange is refused with
// the named code. Unlike broken replies, a refusal empties all three token columns while still
// writing the attempt's timestamp and request id.
TEST_F(TokenExchange, RefusedExchangeClearsTheTokenColumnsAndKeepsIdAndTimestamp)
{
    struct Case {
        const char* what;
        std::function<void(LocalNavService&)> spoil;
        const char* code;
    };
    const Case cases[] = {
        {"password", [](LocalNavService& s) { s.password = "masik"; }, "INVALID_SECURITY_USER"},
        {"tax number", [](LocalNavService& s) { s.taxNumber = "22222222"; }, "INVALID_USER_RELATION"},
        {"signature key", [](LocalNavService& s) { s.signKey = "masik-kulcs"; }, "INVALID_REQUEST_SIGNATURE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LocalNavService svc;
        ASSERT_TRUE(svc.start());
        k.spoil(svc);
        TFnavonline_indy c;
        earlierToken(c);
        const TFnavonline_indy::Result r = c.exchangeToken();
        EXPECT_FALSE(r.ok);
        QSqlQuery q = record();
        EXPECT_EQ(q.value(0).toString(), c.last().longTimestamp);
        EXPECT_EQ(q.value(1).toString(), c.last().requestId);
        EXPECT_EQ(q.value(2).toString(), "");
        EXPECT_EQ(q.value(3).toString(), "");
        EXPECT_EQ(q.value(4).toString(), "");
        EXPECT_EQ(c.memos().handshake, QStringList{"ERROR"});
        EXPECT_TRUE(c.last().token.isEmpty());
        // The expected prefix is built with arg(), so the refusal code must appear inside the
        // parentheses exactly as the service returned it.
        EXPECT_TRUE(r.message.startsWith(QString("Hibauzenet:A NAV elutasította a kérést (%1).").arg(k.code)))
            << r.message.toStdString();
        EXPECT_FALSE(r.message.contains("<")) << "no XML on screen";
    }
}

// Broken answers end in the error path: a message, the record's token columns as they
// were, the id and timestamp of the attempt recorded, and no crash or hang.
TEST_F(TokenExchange, BrokenRepliesStalledOrUntrustedServerEndInTheErrorPathNotACrash)
{
    using M = LocalNavService::Mode;
    // Each mode makes the service misbehave in one way: a 500 status, an HTML or garbage body, no
    // answer, a refused connection, or a certificate that does not verify. All of them must end
    // with ok false within 10000 ms, keep the earlier "ELOZO" and "tol" markers, and start with
    // the listed message. The stalled case ends because of the 1500 ms timeout from SetUp.
    struct Case {
        M mode;
        const char* message;
    };
    const Case cases[] = {
        {M::Http500, "Hibauzenet:A NAV válasza nem értelmezhető (nem XML): nem a várt XML dokumentum érkezett (HTTP 500)."},
        {M::HtmlBody, "Hibauzenet:A NAV válasza nem értelmezhető (nem XML): HTML oldal érkezett."},
        {M::Garbage, "Hibauzenet:A NAV válasza nem értelmezhető (nem XML): nem a várt XML dokumentum érkezett."},
        {M::Stall, "Hibauzenet:Időtúllépés: a NAV szervere 1,5 másodperc alatt nem válaszolt."},
        {M::Refuse, "Hibauzenet:Nem érhető el a NAV szervere"},
        {M::UntrustedCert, "Hibauzenet:A NAV szerverének tanúsítványa nem ellenőrizhető"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.mode));
        LocalNavService svc;
        ASSERT_TRUE(svc.start());
        svc.setMode(k.mode);
        TFnavonline_indy c;
        earlierToken(c);
        QElapsedTimer t;
        t.start();
        const TFnavonline_indy::Result r = c.exchangeToken();
        EXPECT_FALSE(r.ok);
        EXPECT_LT(t.elapsed(), 10000);
        QSqlQuery q = record();
        EXPECT_EQ(q.value(1).toString(), c.last().requestId);
        EXPECT_EQ(q.value(2).toString(), "ELOZO");
        EXPECT_EQ(q.value(3).toString(), "tol");
        EXPECT_TRUE(r.message.startsWith(k.message)) << r.message.toStdString();
        // The cause of a failed connection in Hungarian words, not Qt's English texts.
        static const QRegularExpression english(QStringLiteral("connection|refused|not found|host |closed|handshake|certificate"),
                                                QRegularExpression::CaseInsensitiveOption);
        // Only the refused and untrusted cases report a connection cause, so only those are
        // checked for English.
        if (k.mode == M::Refuse || k.mode == M::UntrustedCert) {
            EXPECT_FALSE(r.message.contains(english)) << r.message.toStdString();
        }
    }
}

// The three ids differ from the valid one used elsewhere by being empty, lowercase, or one
// character short. Each is refused with a message naming the ini file, and the empty request list
// afterwards shows that none reached the service.
TEST_F(TokenExchange, MissingSoftwareIdentitySaysSoAndSendsNothing)
{
    for (const char* id : {"", "hu10000001varn5000", "HU10000001VARN500"}) {
        SCOPED_TRACE(id);
        settings().nav_szoftver_azonosito = QString::fromLatin1(id);
        TFnavonline_indy c;
        c.locateOrAppendRecord("2020-00001/BSZ");
        const TFnavonline_indy::Result r = c.exchangeToken();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(QStringLiteral("szoftver.ini"))) << r.message.toStdString();
    }
    EXPECT_TRUE(service.requests.isEmpty());
}

// With automata_mod set, a failed exchange still reports ok false but carries an empty message, so
// nothing is put on screen.
TEST_F(TokenExchange, UnattendedModeShowsNothing)
{
    settings().automata_mod = true;
    service.setMode(LocalNavService::Mode::Http500);
    TFnavonline_indy c;
    c.locateOrAppendRecord("2020-00001/BSZ");
    const TFnavonline_indy::Result r = c.exchangeToken();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.isEmpty());
}

// In ShortToken mode the exchange itself succeeds, but decryption refuses the token. Both token
// and decryptedToken are left empty rather than partly filled.
TEST_F(TokenExchange, TokenShorterThanThreeBlocksIsRefusedWithAMessage)
{
    service.setMode(LocalNavService::Mode::ShortToken);
    TFnavonline_indy c;
    c.locateOrAppendRecord("2020-00001/BSZ");
    ASSERT_TRUE(c.exchangeToken().ok);
    const TFnavonline_indy::Result r = c.decryptToken();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(c.last().token.isEmpty());
    EXPECT_TRUE(c.last().decryptedToken.isEmpty());
    EXPECT_EQ(r.message, "A NAV csere tokenje hibás vagy túl rövid, nem fejthető vissza.");
}

// The service already takes submissions and status queries, so the later operations
// can be tested against it.
TEST_F(TokenExchange, ServiceAcceptsAValidSubmissionAndAnswersItsStatus)
{
    // A customer and one invoice line give buildInvoiceDocument() something to validate. The
    // record must be "Valid" before the exchange, and the decrypted token is then placed into a
    // manageInvoice request.
    addCustomer({{"KOD", "V0001"},
                 {"NEV1", "Vevő Kft."},
                 {"IRSZAM", "1011"},
                 {"VAROS", "Budapest"},
                 {"CIM", "Fő utca 2."},
                 {"ADOSZAM", "12345678-2-41"}});
    addInvoice("2020-00001", {{"Könyv", 3, "Darab", 2000, 5}});
    service.statusScript = {"RECEIVED", "DONE"};
    TFnavonline_indy c;
    c.locateOrAppendRecord("2020-00001/BSZ");
    c.buildInvoiceDocument();
    ASSERT_EQ(c.records().text("szamla_valid"), "Valid");
    ASSERT_TRUE(c.exchangeToken().ok);
    ASSERT_TRUE(c.decryptToken().ok);

    const QString data = c.last().base64.trimmed();
    // The same trimmed base64 text is used for the hash passed to buildRequest() and for the
    // invoiceData element, so the two agree.
    QDomDocument doc = c.buildRequest("manageinvoice.xml", "ID", NavCrypto::invoiceHash("CREATE", data));
    const QDomElement root = doc.documentElement();
    // Removes every child before adding the text node, so no template placeholder content is left
    // beside the new value.
    auto setText = [&](QDomElement e, const QString& t) {
        while (e.hasChildNodes())
            e.removeChild(e.firstChild());
        e.appendChild(doc.createTextNode(t));
    };
    setText(root.firstChildElement("exchangeToken"), c.last().token);
    setText(root.firstChildElement("invoiceOperations").firstChildElement("invoiceOperation").firstChildElement("invoiceData"),
            data);
    c.writeRequest(doc, c.last().workFolder + "manageinvoice.xml");
    const auto r = c.postRequest("manageInvoice");
    ASSERT_EQ(int(r.outcome), int(HttpTransport::Outcome::Ok)) << r.body.toStdString();
    ASSERT_EQ(service.transactions.size(), 1);
    EXPECT_TRUE(r.body.contains(service.transactions[0].toUtf8()));

    // statusScript answers successive status queries in order, first RECEIVED and then DONE. Each
    // loop pass builds a fresh request, so each gets a new "SQ" id.
    for (const char* status : {"RECEIVED", "DONE"}) {
        // Each query is a new request with its own id.
        QDomDocument st = c.buildRequest("querytransactionstatus.xml", "SQ");
        setText(st.documentElement().firstChildElement("transactionId"), service.transactions[0]);
        c.writeRequest(st, c.last().workFolder + "querytransactionstatus.xml");
        EXPECT_TRUE(c.postRequest("queryTransactionStatus")
                        .body.contains(QString("<invoiceStatus>%1</invoiceStatus>").arg(status).toUtf8()));
    }
    // The same request twice: the authority refuses the repeated id.
    const auto again = c.postRequest("queryTransactionStatus");
    EXPECT_EQ(int(again.outcome), int(HttpTransport::Outcome::ProtocolError));
    EXPECT_TRUE(again.body.contains("requestId already used"));
    // Every request the service received, the token exchange included, passed its schema check.
    for (const auto& req : service.requests)
        EXPECT_EQ(req.schemaErrors, "") << req.operation.toStdString();
}

TEST_F(TokenExchange, AddressIsTheTestServiceUnlessOverriddenOrInProduction)
{
    // While the test environment points the base URL at the local service, baseUrl(true) returns
    // that address. Once the variable is unset, the flag selects the test host (true) or the
    // production host (false).
    EXPECT_EQ(HttpTransport::baseUrl(true), service.baseUrl());
    qunsetenv("VARNOLT_NAV_BASE_URL");
    EXPECT_EQ(HttpTransport::operationUrl(true, "tokenExchange").toString(),
              "https://api-test.onlineszamla.nav.gov.hu/invoiceService/v2/tokenExchange");
    EXPECT_EQ(HttpTransport::operationUrl(false, "manageInvoice").toString(),
              "https://api.onlineszamla.nav.gov.hu/invoiceService/v2/manageInvoice");
    // Credentials never travel unencrypted, whatever the address says.
    const auto r = HttpTransport::post(QUrl("http://127.0.0.1:9/invoiceService/v2/tokenExchange"), "<x/>");
    // The plain http address is refused as a GeneralError with a Hungarian message.
    EXPECT_EQ(int(r.outcome), int(HttpTransport::Outcome::GeneralError));
    EXPECT_TRUE(r.errorMessage.startsWith("Csak titkosított (https) kapcsolat"));
}
