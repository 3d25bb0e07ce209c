#include "tests/reporting/RegisterServiceFixture.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/Schema.h"
#include "core/settings/Settings.h"
#include "invoicing/InvoiceClosing.h"
#include "reporting/HttpTransport.h"
#include "reporting/NavSend.h"
#include "reporting/SzamlaXml.h"
#include "reporting/TechUser.h"
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>

namespace {

using Mode = LocalNavService::Mode;

// Reporting exactly once, from the register's close action down to the requests the
// authority's service counted.
class ReportOnceTest : public RegisterServiceTest {
public:
    InvoiceClosing::Reporting reporting()
    {
        return {[](const QString& kod, const QString& kind, ReportTrigger t) { return NavSend::report(kod, kind, t); }, {}};
    }
    void close(const QString& kod)
    {
        current(kod);
        platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    }
    void queryStatus(const QString& kod)
    {
        current(kod);
        platform::show(InvoiceClosing::queryReportStatus(*reg->Table1, reporting()));
    }
    // Faults on one operation only, as many times as given.
    void failOn(const QString& operation, Mode mode, int times = 1)
    {
        auto left = std::make_shared<int>(times);
        service.faultFor = [operation, mode, left](const QString& op) {
            if (op != operation || *left == 0)
                return Mode::Normal;
            --*left;
            return mode;
        };
    }
    // The document the authority holds equals the one the database makes today.
    void expectAuthorityHoldsTheDatabasesInvoice(const QString& kod)
    {
        const QList<QByteArray> held = service.invoices.value("MK/" + kod);
        ASSERT_EQ(held.size(), 1) << kod.toStdString();
        EXPECT_EQ(QString::fromUtf8(held[0]), QString::fromUtf8(SzamlaXml::build(kod, "BSZ").document)) << kod.toStdString();
    }
};

TEST_F(ReportOnceTest, MendedFault_AcceptedThenStatusQueryFailsKeepsTheInvoiceClosedAndUnchangeable)
{
    struct Case {
        const char* what;
        std::function<void(ReportOnceTest&)> spoil;
    };
    const Case cases[] = {
        {"HTTP 500", [](ReportOnceTest& t) { t.failOn("queryTransactionStatus", Mode::Http500); }},
        {"garbage", [](ReportOnceTest& t) { t.failOn("queryTransactionStatus", Mode::Garbage); }},
        {"time-out", [](ReportOnceTest& t) { t.failOn("queryTransactionStatus", Mode::Stall); }},
        {"SAVED",
         [](ReportOnceTest& t) {
             t.service.statusScript = {"SAVED", "DONE"};
             t.service.restartStatusScript();
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString kod = QString("2020-%1").arg(++n, 5, 10, QLatin1Char('0'));
        invoice(kod);
        service.statusScript = {"DONE"};
        c.spoil(*this);
        dialogs.shown.clear();
        close(kod);
        EXPECT_EQ(header(kod, "LEZARVA"), "L");
        EXPECT_EQ(header(kod, "nav_status"), "Nyomtatható");
        EXPECT_EQ(header(kod, "siker_bek"), "");
        EXPECT_FALSE(record(kod, "tranzakction_id").isEmpty());
        EXPECT_EQ(creates(kod), 1);
        const QString crc = record(kod, "crcszam");

        // Closed while pending: it cannot be changed, and closing it again does nothing.
        current(kod);
        EXPECT_EQ(reg->beginModify().texts(), QStringList{"A számla lezárva, nem módosítható."});
        close(kod);

        // The status action settles it without a second submission.
        service.faultFor = {};
        queryStatus(kod);
        EXPECT_EQ(header(kod, "nav_status"), "Beküldve,OK");
        EXPECT_EQ(header(kod, "LEZARVA"), "L");
        EXPECT_EQ(record(kod, "crcszam"), crc) << "the send record keeps the reported document's CRC";
        EXPECT_EQ(creates(kod), 1);
        expectAuthorityHoldsTheDatabasesInvoice(kod);
    }
    EXPECT_EQ(service.repeatedIds, 0);
}

TEST_F(ReportOnceTest, OnlyAFinalRejectionReopensForCorrectionAndANewSubmission)
{
    invoice("2020-00001");
    service.statusScript = {"RECEIVED", "ABORTED", "DONE"};
    service.statusMessage = "A vevő adószáma érvénytelen";
    close("2020-00001");
    EXPECT_EQ(header("2020-00001", "nav_status"), "Nyomtatható");
    queryStatus("2020-00001");
    EXPECT_EQ(header("2020-00001", "LEZARVA"), "");
    EXPECT_EQ(header("2020-00001", "nav_status"), "Elutasítva");
    EXPECT_EQ(dialogs.shown.last(), "Elutasítva\r\rA vevő adószáma érvénytelen");

    // Corrected and closed again: submitted anew, and this time it is done.
    db::Database::instance().exec("UPDATE mktet SET NEV = 'Gép, javítva' WHERE KOD = '2020-00001'");
    service.statusMessage.clear();
    close("2020-00001");
    EXPECT_EQ(header("2020-00001", "nav_status"), "Beküldve,OK");
    EXPECT_EQ(requests("manageInvoice"), 2);
    EXPECT_EQ(service.transactions.size(), 2);
}

// The reply to a submission is lost: the invoice stays closed as "Ellenőrzés alatt"; the
// authority is asked, the exchange that carried it is looked for, and only when the list
// covers the whole time it could have arrived, asked long enough after the send, is the
// fixed document sent again.
TEST_F(ReportOnceTest, MendedFault_UnknownOutcomeIsSettledWithTheAuthorityBeforeAnyResubmission)
{
    HttpTransport::setDefaultTimeoutMs(500);
    struct Case {
        const char* what;
        Mode fault;
        bool processed;
    };
    const Case cases[] = {
        {"reply dropped after processing", Mode::DropReply, true},
        {"connection closed after reading", Mode::CloseAfterRead, false},
        {"no answer in time", Mode::Stall, false},
        {"HTTP 500 without a reply document", Mode::Http500, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString kod = QString("2020-%1").arg(++n, 5, 10, QLatin1Char('0'));
        invoice(kod);
        const int submissionsBefore = requests("manageInvoice");
        failOn("manageInvoice", c.fault);
        dialogs.shown.clear();
        close(kod);
        EXPECT_EQ(requests("manageInvoice"), submissionsBefore + 1) << "sent once, never repeated by the transport";
        EXPECT_EQ(service.repeatedIds, 0);
        EXPECT_EQ(creates(kod), c.processed ? 1 : 0);
        // Closed and unchangeable, one message that says what happened.
        EXPECT_EQ(header(kod, "LEZARVA"), "L");
        EXPECT_EQ(header(kod, "nav_status"), "Ellenőrzés alatt");
        EXPECT_EQ(record(kod, "allapot"), "elküldve");
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join("|").toStdString();
        EXPECT_TRUE(dialogs.shown[0].startsWith("Hibauzenet:")) << dialogs.shown[0].toStdString();
        EXPECT_TRUE(dialogs.shown[0].contains("eredménye nem ismert"));
        EXPECT_FALSE(dialogs.shown[0].contains("kód:")) << "no internal code";
        current(kod);
        EXPECT_FALSE(reg->beginModify());
        const QString fixed = record(kod, "dokumentum");

        // The status action asks the authority instead of submitting.
        service.faultFor = {};
        queryStatus(kod);
        if (!c.processed) {
            // Not listed, but the list was asked before an empty one proves anything.
            EXPECT_EQ(requests("manageInvoice"), submissionsBefore + 1);
            EXPECT_EQ(header(kod, "nav_status"), "Ellenőrzés alatt");
            service.clockOffsetMs += (NavSend::kAbsenceMarginSecs + 60) * 1000;
            queryStatus(kod);
        }
        EXPECT_EQ(header(kod, "nav_status"), "Beküldve,OK") << dialogs.shown.join("|").toStdString();
        EXPECT_EQ(header(kod, "LEZARVA"), "L");
        EXPECT_EQ(requests("manageInvoice"), submissionsBefore + (c.processed ? 1 : 2));
        EXPECT_EQ(creates(kod), 1);
        ASSERT_EQ(service.invoices.value("MK/" + kod).size(), 1);
        EXPECT_EQ(service.invoices.value("MK/" + kod)[0], QByteArray::fromBase64(fixed.toLatin1()))
            << "the document fixed at closing";
        expectAuthorityHoldsTheDatabasesInvoice(kod);
    }
    EXPECT_GE(requests("queryInvoiceCheck"), 4);
    EXPECT_GE(requests("queryTransactionList"), 3);
}

// The authority lists a received exchange late (its list behind its processing) and may
// process slowly; its clock is hours off the workstation's. Before the margin has passed in
// the authority's time, an empty list proves nothing: the invoice stays "Ellenőrzés alatt"
// and the user is asked to try later. Afterwards the check or the list finds the exchange.
TEST_F(ReportOnceTest, MendedFault_AListAskedTooSoonAfterALostReplyNeverSendsASecondTime)
{
    const qint64 margin = NavSend::kAbsenceMarginSecs * 1000;
    struct Case {
        const char* what;
        qint64 listLagMs;
        int processingMs;
        qint64 skewHours; // the authority's clock against the workstation's
    };
    const Case cases[] = {
        {"list 40 s behind, processed in 30 s", 40000, 30000, 0},
        {"list 40 s behind, processing slower than the margin", 40000, int(margin) + 300000, 3},
        {"list behind by more than the margin, processed in 30 s", margin + 300000, 30000, -5},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString kod = QString("2020-%1").arg(++n, 5, 10, QLatin1Char('0'));
        service.setNow(clock.now().toUTC().addSecs(c.skewHours * 3600));
        service.listLagMs = c.listLagMs;
        service.processingMs = c.processingMs;
        service.statusScript = {"DONE"};
        invoice(kod);
        failOn("manageInvoice", Mode::DropReply);
        close(kod);
        ASSERT_EQ(creates(kod), 1);
        ASSERT_EQ(header(kod, "nav_status"), "Ellenőrzés alatt");

        // 25 s later: processing goes on and the list does not show the exchange yet.
        service.clockOffsetMs += 25000;
        dialogs.shown.clear();
        queryStatus(kod);
        EXPECT_EQ(creates(kod), 1);
        EXPECT_EQ(header(kod, "LEZARVA"), "L");
        EXPECT_EQ(header(kod, "nav_status"), "Ellenőrzés alatt");
        EXPECT_EQ(record(kod, "allapot"), "elküldve");
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join("|").toStdString();
        EXPECT_TRUE(dialogs.shown[0].contains("néhány perc múlva")) << dialogs.shown[0].toStdString();

        // Past the margin: held, or found in the list and followed.
        service.clockOffsetMs += margin;
        queryStatus(kod);
        if (c.processingMs > margin) {
            EXPECT_EQ(record(kod, "allapot"), "befogadva");
            EXPECT_EQ(record(kod, "tranzakction_id"), service.exchanges.last().id);
            service.clockOffsetMs += c.processingMs;
            queryStatus(kod);
        }
        EXPECT_EQ(header(kod, "nav_status"), "Beküldve,OK") << dialogs.shown.join("|").toStdString();
        EXPECT_EQ(creates(kod), 1);
        EXPECT_EQ(requests("manageInvoice"), n);
        ASSERT_EQ(service.invoices.value("MK/" + kod).size(), 1);
        EXPECT_EQ(service.invoices.value("MK/" + kod)[0], QByteArray::fromBase64(record(kod, "dokumentum").toLatin1()))
            << "the stored document is the one reported";
        expectAuthorityHoldsTheDatabasesInvoice(kod);
    }
    EXPECT_EQ(service.repeatedIds, 0);
}

// The reply to a submission is lost while the authority still processes it, and the user then
// saves another technical user of the tax number ("Online teszt"). Past the margin the check
// still says no; the list holds the exchange, made with the login of the time. It is looked
// for by the login kept with the send, whoever is logged in now, found and followed: never
// sent a second time. A record sent before the login was kept with it counts every exchange
// of the tax number. An invoice that truly never arrived goes once more, with the new login.
TEST_F(ReportOnceTest, MendedFault_ALoginChangedAfterALostReplyNeverSendsASecondTime)
{
    const qint64 margin = NavSend::kAbsenceMarginSecs * 1000;
    const LocalNavService::User other{"masiktechnikai1", "Masik5678", "bd-bd4b-8a772caa8e453O54DZY5V0GH", "9E3FB3E2D5D3A8F4"};
    service.otherUsers << other;
    struct Case {
        const char* what;
        Mode fault;
        bool arrived;
        bool sentBeforeLoginsWereKept;
    };
    const Case cases[] = {
        {"reply lost while the authority processes it", Mode::DropReply, true, false},
        {"the same, sent before the login was kept with the send", Mode::DropReply, true, true},
        {"never arrived", Mode::CloseAfterRead, false, false},
    };
    int n = 0, submissions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString kod = QString("2020-%1").arg(++n, 5, 10, QLatin1Char('0'));
        techuser::save({kLogin, kPassword, kExchangeKey, kSignKey});
        service.processingMs = int(margin) + 300000;
        service.statusScript = {"DONE"};
        invoice(kod);
        failOn("manageInvoice", c.fault);
        close(kod);
        ASSERT_EQ(header(kod, "nav_status"), "Ellenőrzés alatt");
        ASSERT_EQ(creates(kod), c.arrived ? 1 : 0);
        if (c.sentBeforeLoginsWereKept) {
            // As a database of the previous version holds it, upgraded.
            auto& d = db::Database::instance();
            d.exec("ALTER TABLE nav_online_szamlak DROP COLUMN kuldo_felhasznalo");
            d.exec("PRAGMA user_version = 5");
            db::Schema::upgrade();
            ASSERT_EQ(d.scalar("PRAGMA user_version").toInt(), db::Schema::kVersion);
            reg = std::make_unique<InvoiceRegister>();
            reg->open();
        }

        // Another technical user is saved, and another user's exchange of another invoice is listed.
        techuser::save({other.login, other.password, other.exchangeKey, other.signKey});
        service.addForeignExchange("harmadikfelh123",
                                   "<InvoiceData xmlns=\"http://schemas.nav.gov.hu/OSA/2.0/data\"><invoiceNumber>"
                                   "MK/2020-99999</invoiceNumber></InvoiceData>");
        service.clockOffsetMs += margin + 60000;
        queryStatus(kod);
        EXPECT_EQ(creates(kod), 1) << dialogs.shown.join("|").toStdString();
        EXPECT_EQ(record(kod, "allapot"), "befogadva") << dialogs.shown.join("|").toStdString();
        service.clockOffsetMs += service.processingMs;
        queryStatus(kod);
        EXPECT_EQ(header(kod, "nav_status"), "Beküldve,OK") << dialogs.shown.join("|").toStdString();
        EXPECT_EQ(creates(kod), 1);
        submissions += c.arrived ? 1 : 2;
        EXPECT_EQ(requests("manageInvoice"), submissions);
        ASSERT_EQ(service.invoices.value("MK/" + kod).size(), 1);
        EXPECT_EQ(service.invoices.value("MK/" + kod)[0], QByteArray::fromBase64(record(kod, "dokumentum").toLatin1()))
            << "the stored document is the one reported";
        expectAuthorityHoldsTheDatabasesInvoice(kod);
        for (const auto& e : service.exchanges) {
            if (e.id == record(kod, "tranzakction_id")) {
                EXPECT_EQ(e.login, c.arrived ? kLogin : other.login) << "the exchange that carried it";
            }
        }
        EXPECT_EQ(record(kod, "kuldo_felhasznalo"),
                  c.sentBeforeLoginsWereKept ? QString()
                      : c.arrived            ? QString(kLogin)
                                             : other.login);
    }
    EXPECT_EQ(service.repeatedIds, 0);
}

// A database of the previous version, whose edition took an invoice check answering "no"
// right after a lost reply as proof of absence and reopened the invoice, and kept no send
// time. The authority's clock is hours off the workstation's and it is still processing.
// After the upgrade each submission is settled through the authority: the two that arrived
// are found and followed, the one that did not is sent again once that is proven.
TEST_F(ReportOnceTest, MendedFault_AnUpgradedDatabaseTrustsNoOlderVerdictOfAbsence)
{
    struct Case {
        const char* kod;
        Mode fault;
        const char* logged; // what the older edition wrote of the submission
        bool reopened;      // the older edition opened the invoice again
        bool arrived;
    };
    const Case cases[] = {
        {"2020-00001", Mode::DropReply, "nincs a NAV-nál", true, true},
        {"2020-00002", Mode::DropReply, "elküldve", false, true},
        {"2020-00003", Mode::CloseAfterRead, "nincs a NAV-nál", true, false},
    };
    service.setNow(clock.now().toUTC().addSecs(3 * 3600));
    service.processingMs = 3600 * 1000;
    auto& d = db::Database::instance();
    for (const Case& c : cases) {
        invoice(c.kod);
        failOn("manageInvoice", c.fault);
        close(c.kod);
        ASSERT_EQ(creates(c.kod), c.arrived ? 1 : 0);
        d.exec("UPDATE nav_keresek SET kimenet = ? WHERE muvelet = 'manageInvoice' AND szamlaszam = ?",
               {QString::fromUtf8(c.logged), QString(c.kod) + "/BSZ"});
        if (c.reopened)
            d.exec("UPDATE mszkifej SET LEZARVA = '', nav_status = 'Hibás' WHERE KOD = ?", {c.kod});
        else
            d.exec("UPDATE mszkifej SET nav_status = 'Nyomtatható' WHERE KOD = ?", {c.kod});
    }
    // What the previous version's database holds: no reporting state, no fixed document, no send time.
    d.exec("UPDATE nav_online_szamlak SET result_kod = '', tranzakction_id = ''");
    for (const char* column : {"allapot", "dokumentum", "bekuldes_azonosito", "kuldes_ideje"})
        d.exec(QStringLiteral("ALTER TABLE nav_online_szamlak DROP COLUMN %1").arg(QLatin1String(column)));
    d.exec("PRAGMA user_version = 4");
    db::Schema::upgrade();
    reg = std::make_unique<InvoiceRegister>();
    reg->open();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.kod);
        EXPECT_EQ(header(c.kod, "LEZARVA"), "L");
        EXPECT_EQ(header(c.kod, "nav_status"), "Ellenőrzés alatt");
        current(c.kod);
        EXPECT_FALSE(reg->beginModify()) << "the authority may hold it";
        // The status action and a close ask the authority; neither submits while it is unknown.
        queryStatus(c.kod);
        close(c.kod);
        EXPECT_EQ(creates(c.kod), c.arrived ? 1 : 0);
        EXPECT_EQ(record(c.kod, "allapot"), c.arrived ? "befogadva" : "elküldve");
    }
    EXPECT_EQ(requests("manageInvoice"), 3);

    // Processed, and past the time an empty list proves absence across any clock skew.
    service.clockOffsetMs += 3LL * 24 * 3600 * 1000;
    service.processingMs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kod);
        queryStatus(c.kod);
        EXPECT_EQ(header(c.kod, "nav_status"), "Beküldve,OK") << dialogs.shown.join("|").toStdString();
        EXPECT_EQ(creates(c.kod), 1);
        ASSERT_EQ(service.invoices.value("MK/" + QString(c.kod)).size(), 1);
        EXPECT_EQ(service.invoices.value("MK/" + QString(c.kod))[0],
                  QByteArray::fromBase64(record(c.kod, "dokumentum").toLatin1()))
            << "the stored document is the one reported";
        expectAuthorityHoldsTheDatabasesInvoice(c.kod);
    }
    EXPECT_EQ(requests("manageInvoice"), 4);
    EXPECT_EQ(service.repeatedIds, 0);
}

TEST_F(ReportOnceTest, MendedFault_SubmissionCutOffByACrashIsNotSentAgainWhenTheAuthorityHasIt)
{
    // The program died while its submission was on the way: the log says "elküldve" and
    // the header is still open.
    invoice("2020-00001");
    failOn("manageInvoice", Mode::DropReply);
    close("2020-00001");
    ASSERT_EQ(creates("2020-00001"), 1);
    db::Database::instance().exec("UPDATE nav_keresek SET kimenet = 'elküldve' WHERE muvelet = 'manageInvoice'");
    db::Database::instance().exec("UPDATE mszkifej SET LEZARVA = '', nav_status = 'Hibás'");

    close("2020-00001");
    EXPECT_EQ(requests("manageInvoice"), 1) << "the authority held it: not sent again";
    EXPECT_EQ(requests("queryInvoiceCheck"), 1);
    EXPECT_EQ(header("2020-00001", "LEZARVA"), "L");
    EXPECT_EQ(header("2020-00001", "nav_status"), "Beküldve,OK");
    EXPECT_EQ(record("2020-00001", "result_kod"), "Rendben");

    // Reported: a voluntary report of it is refused, and nothing goes out.
    current("2020-00001");
    platform::show(InvoiceClosing::reportVoluntarily(*reg->Table1, reporting()));
    EXPECT_EQ(requests("manageInvoice"), 1);
}

TEST_F(ReportOnceTest, MendedFault_TwoStatusQueriesWithinOneSecondAreBothAnswered)
{
    clock.set(QDateTime(QDate(2020, 7, 1), QTime(9, 5, 3)));
    service.statusScript = {"RECEIVED", "PROCESSING", "DONE"};
    invoice("2020-00001");
    close("2020-00001");
    dialogs.shown.clear();
    queryStatus("2020-00001");
    queryStatus("2020-00001");
    EXPECT_EQ(service.repeatedIds, 0);
    EXPECT_EQ(header("2020-00001", "nav_status"), "Beküldve,OK");
    EXPECT_EQ(dialogs.shown.last(), "Az elektronikus beküldés rendben befejeződött.");
}

// One cause, one message: the authority's code and text in Hungarian, no XML on screen, and
// nothing submitted after a failed token exchange.
TEST_F(ReportOnceTest, MendedFault_OneFailureGivesOneMessage)
{
    struct Case {
        const char* what;
        std::function<void(LocalNavService&)> spoil;
        const char* start;
        const char* contains;
        int submissions;
    };
    const auto faultOn = [](const QString& operation, Mode mode) {
        return [operation, mode](LocalNavService& s) {
            s.faultFor = [operation, mode](const QString& op) { return op == operation ? mode : Mode::Normal; };
        };
    };
    const Case cases[] = {
        {"wrong password",
         [](LocalNavService& s) { s.password = "masik"; },
         "Hibauzenet:A NAV elutasította a kérést (INVALID_SECURITY_USER).",
         "Helytelen authentikációs adatok!",
         0},
        {"wrong sign key",
         [](LocalNavService& s) { s.signKey = "masik-kulcs"; },
         "Hibauzenet:A NAV elutasította a kérést (INVALID_REQUEST_SIGNATURE).",
         "aláírókulcs",
         0},
        {"wrong exchange key",
         [](LocalNavService& s) { s.exchangeKey = "0123456789ABCDEF"; },
         "A NAV csere tokenje nem fejthető vissza ezzel a cserekulccsal",
         "cserekulcs",
         0},
        {"HTML page with HTTP 200",
         faultOn("tokenExchange", Mode::HtmlBody),
         "Hibauzenet:A NAV válasza nem értelmezhető (nem XML): HTML oldal érkezett.",
         "",
         0},
        {"connection dropped", faultOn("tokenExchange", Mode::DropReply), "Hibauzenet:", "", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalNavService svc;
        ASSERT_TRUE(svc.start());
        c.spoil(svc);
        const QString kod = QString("2020-%1").arg(++n, 5, 10, QLatin1Char('0'));
        invoice(kod);
        dialogs.shown.clear();
        close(kod);
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join("|").toStdString();
        EXPECT_TRUE(dialogs.shown[0].startsWith(QString::fromUtf8(c.start))) << dialogs.shown[0].toStdString();
        EXPECT_TRUE(dialogs.shown[0].contains(QString::fromUtf8(c.contains))) << dialogs.shown[0].toStdString();
        EXPECT_FALSE(dialogs.shown[0].contains('<')) << "no XML on screen";
        EXPECT_EQ(header(kod, "LEZARVA"), "");
        EXPECT_EQ(header(kod, "nav_status"), "Hibás");
        int submissions = 0;
        for (const auto& r : svc.requests)
            submissions += r.operation == "manageInvoice";
        EXPECT_EQ(submissions, c.submissions);
    }
}

} // namespace
