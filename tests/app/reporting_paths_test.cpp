/*
 * Drives invoice reporting through the invoice register's buttons against a local authority
 * service that can be told to fail. Each test starts with one invoice, 2020-00001, the closing
 * hooks installed as the program installs them, and a register window positioned on that invoice.
 * Each click clears the recorded boxes, re-reads the register and re-locates the invoice, so every
 * assertion sees only that action's boxes and the header as the database now holds it. Tests that
 * loop over cases reset the report tables and the header columns at the start of each pass.
 */
#include "NavServiceFixture.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/Tadat.h"
#include "core/settings/Settings.h"
#include "invoicing/ui/Teladasok.h"
#include "invoicing/InvoiceClosing.h"
#include "invoicing/ui/Tfstornoimp.h"
#include "reporting/HttpTransport.h"
#include "reporting/NavSend.h"
#include "reporting/SendScheduler.h"
#include "reporting/TechUser.h"
#include <QPushButton>
#include <QTest>

namespace {

using Mode = LocalNavService::Mode;

// The faults found trying the reporting as a user would, through the invoice register's
// buttons against the local authority service: one box per action, and the authority holds
// exactly what the database holds.
class ReportingPathsTest : public NavServiceTest {
protected:
    ReportingPathsTest() : NavServiceTest(500) {}
    void SetUp() override
    {
        NavServiceTest::SetUp();
        addInvoice("2020-00001",
                   {{"Gép", 3, "Darab", 200000, 27}},
                   {{"DATUM", "2020-06-15"}, {"TELJ_DAT", "2020-06-15"}, {"FIZ_HAT", "2020-06-20"}});
        // As the program installs it at start.
        InvoiceClosing::install(
            {[](const QString& kod, const QString& kind, ReportTrigger t) { return NavSend::report(kod, kind, t); },
             [] { return techuser::missingSetupText(); }},
            &NavSend::Nav_szamla_status);
        // The window is created after the invoice is added, so the locate below can find its row.
        w = std::make_unique<Teladasok>();
        ASSERT_TRUE(w->Table1()->locate("KOD", "2020-00001"));
    }
    void TearDown() override
    {
        // Tears down in the reverse of SetUp: the window first, then the closing hooks, then the
        // base fixture.
        w.reset();
        InvoiceClosing::install({}, {});
        NavServiceTest::TearDown();
    }
    void click(const char* button)
    {
        // Without clearing, boxes from earlier clicks would be counted against this action.
        dialogs.shown.clear();
        // Re-reads the rows so header changes made by earlier clicks or by direct SQL show, then
        // moves back to the invoice before the button acts on the current row.
        w->Table1()->refresh();
        ASSERT_TRUE(w->Table1()->locate("KOD", "2020-00001"));
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    QString header(const QString& column) const { return NavServiceTest::header("2020-00001", column); }
    int count(const QString& operation) const { return requests(operation); }
    void failOn(const QString& operation, Mode mode)
    {
        // Fails only the named operation with the given mode and answers all others normally;
        // assigning {} to faultFor restores normal service.
        service.faultFor = [operation, mode](const QString& op) { return op == operation ? mode : Mode::Normal; };
    }
    void expectTheAuthorityHoldsTheKeptDocument()
    {
        // Reads the first stored report row, which is the only one here; the document is kept in
        // base64, so it is decoded before being compared with the bytes the service received.
        const QString kept = db::Database::instance().scalar("SELECT dokumentum FROM nav_online_szamlak").toString();
        ASSERT_EQ(service.invoices.value("MK/2020-00001").size(), 1) << "one CREATE";
        EXPECT_EQ(service.invoices.value("MK/2020-00001")[0], QByteArray::fromBase64(kept.toLatin1()));
    }

    std::unique_ptr<Teladasok> w;
};

TEST_F(ReportingPathsTest, MendedFault_AnInvoiceWhoseSubmissionMayHaveArrivedCannotBeEdited)
{
    // The authority receives the submission but its reply is lost, so the close cannot know the
    // outcome: the invoice ends closed and "Ellenőrzés alatt".
    failOn("manageInvoice", Mode::DropReply);
    click("BitBtn9"); // "Bizonylat lezárása"
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join("|").toStdString();
    EXPECT_TRUE(dialogs.shown[0].contains("A számla beküldésének eredménye nem ismert.")) << dialogs.shown[0].toStdString();
    EXPECT_EQ(header("LEZARVA"), "L");
    EXPECT_EQ(header("nav_status"), "Ellenőrzés alatt");
    service.faultFor = {};
    click("BitBtn4"); // "Javítja"
    EXPECT_EQ(dialogs.shown, QStringList{"A számla lezárva, nem módosítható."});
    click("BitBtn9"); // closing again settles it
    EXPECT_EQ(header("nav_status"), "Beküldve,OK") << dialogs.shown.join("|").toStdString();
    EXPECT_EQ(dialogs.shown, QStringList{"Az azonnali elektronikus beküldés befejeződött."});
    // Closing again settles the status without a second manageInvoice.
    EXPECT_EQ(count("manageInvoice"), 1);
    expectTheAuthorityHoldsTheKeptDocument();
}

// The reply is lost while the authority is still processing: its invoice check says no,
// the exchange that carried the invoice is found and followed, and nothing goes twice.
TEST_F(ReportingPathsTest, MendedFault_ALostReplyWhileTheAuthorityIsStillProcessingIsNeverSentAgain)
{
    // Keeps the authority processing for 3000 ms, so the status query right after the lost reply
    // still finds it unfinished.
    service.processingMs = 3000;
    failOn("manageInvoice", Mode::DropReply);
    click("BitBtn9");
    ASSERT_EQ(dialogs.shown.size(), 1);
    service.faultFor = {};
    click("Btn_status_ell"); // "Számla NAV státuszának lekérdezése"
    EXPECT_EQ(dialogs.shown, QStringList{"Befogadva"});
    EXPECT_EQ(header("nav_status"), "Befogadva");
    EXPECT_EQ(count("queryInvoiceCheck"), 1);
    EXPECT_EQ(count("queryTransactionList"), 1);
    EXPECT_FALSE(db::Database::instance().scalar("SELECT tranzakction_id FROM nav_online_szamlak").toString().isEmpty())
        << "the exchange found in the list is adopted";
    // The scheduler follows it; it never submits it.
    SendScheduler scheduler;
    scheduler.FormCreate();
    // With the timer stopped, only the explicit Timer1Timer call runs a scheduler pass, after the
    // 3000 ms wait has let processing finish.
    scheduler.Timer1.stop();
    QTest::qWait(3000);
    scheduler.Timer1Timer();
    EXPECT_EQ(header("nav_status"), "Beküldve,OK") << scheduler.logLine.toStdString();
    EXPECT_EQ(count("manageInvoice"), 1);
    expectTheAuthorityHoldsTheKeptDocument();
}

// A close that failed before anything left reopens the invoice; the scheduler leaves an open
// invoice alone, it is corrected, and the next close reports the corrected one.
TEST_F(ReportingPathsTest, MendedFault_TheSchedulerNeverReportsAnOpenInvoice)
{
    // A wrong password gets the token refused before anything is sent, so the invoice stays open
    // and "Hibás".
    service.password = "masik";
    click("BitBtn9");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains("INVALID_SECURITY_USER")) << dialogs.shown[0].toStdString();
    EXPECT_TRUE(dialogs.shown[0].contains("nyitva maradt")) << dialogs.shown[0].toStdString();
    EXPECT_EQ(header("LEZARVA"), "");
    EXPECT_EQ(header("nav_status"), "Hibás");
    service.password = "Jelszo1234";

    SendScheduler scheduler;
    scheduler.FormCreate();
    scheduler.Timer1.stop();
    // Three passes show that repeated scheduler runs still leave the open invoice unsent.
    for (int i = 0; i < 3; ++i)
        scheduler.Timer1Timer();
    EXPECT_EQ(count("manageInvoice"), 0) << "an open invoice is not sent";
    EXPECT_EQ(header("LEZARVA"), "");

    db::Database::instance().exec("UPDATE mktet SET KESZLET = 5 WHERE KOD = '2020-00001'");
    click("BitBtn9");
    EXPECT_EQ(dialogs.shown, QStringList{"Az azonnali elektronikus beküldés befejeződött."});
    EXPECT_EQ(header("nav_status"), "Beküldve,OK");
    expectTheAuthorityHoldsTheKeptDocument();
    EXPECT_TRUE(service.invoices.value("MK/2020-00001")[0].contains("5.00</quantity>"))
        << "the corrected invoice is the one reported";
}

// Accepted, then the status query fails: one box, which says the authority has it.
TEST_F(ReportingPathsTest, MendedFault_AcceptedThenAFailedStatusQueryGivesOneTrueMessage)
{
    // Both a server error and an unreadable reply to the status query must give the same single
    // box.
    for (Mode m : {Mode::Http500, Mode::Garbage}) {
        SCOPED_TRACE(int(m));
        // Each pass starts with no kept report, an open header and an empty authority, so the
        // close submits afresh.
        db::Database::instance().exec("DELETE FROM nav_online_szamlak");
        db::Database::instance().exec("UPDATE mszkifej SET LEZARVA = '', nav_status = ''");
        service.invoices.clear();
        failOn("queryTransactionStatus", m);
        click("BitBtn9");
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join("|").toStdString();
        EXPECT_TRUE(dialogs.shown[0].startsWith("A NAV befogadta a számlát")) << dialogs.shown[0].toStdString();
        EXPECT_FALSE(dialogs.shown[0].contains("elutasította"));
        EXPECT_EQ(header("LEZARVA"), "L");
        EXPECT_EQ(header("nav_status"), "Nyomtatható");
    }
}

// The invoice the close left open (its token refused, or its document refused by the local
// check) is marked as reported by hand; the next close or voluntary report closes it without
// sending anything, also for a user with no technical user, and printing, the storno and
// "Javítja" see a closed, reported invoice. A voluntary report of it then claims no submission.
TEST_F(ReportingPathsTest, MendedFault_AnInvoiceMarkedByHandIsClosedByTheNextCloseWithoutBeingSent)
{
    // Kept alive for the whole test, since the storno's buyer picker needs it.
    Tadat data; // the storno's buyer picker
    settings().aktev = "2020";
    const QString closed = "A számla lezárva. Mivel kézzel beküldöttként jelölték (mfr), a program nem küldte be az "
                           "adóhatóságnak.";
    struct Case {
        const char* closing;
        bool invalidDocument;
        // When true, the technical user is deleted after the mark and before the closing click.
        bool noTechnicalUser = false; // none saved when it is closed
    };
    for (const Case& c : {Case{"BitBtn9", false},
                          Case{"BitBtn_onkent", false},
                          Case{"BitBtn9", true},
                          Case{"BitBtn9", false, true},
                          Case{"BitBtn_onkent", false, true}}) {
        SCOPED_TRACE(std::string(c.closing) + (c.invalidDocument ? " invalid document" : "")
                     + (c.noTechnicalUser ? " no technical user" : ""));
        // Saved again on every pass, since the no-technical-user cases delete it.
        techuser::save({kLogin, kPassword, kExchangeKey, kSignKey});
        // Removes the storno invoice made by the previous pass, so the count at 513 is 1 on every
        // pass.
        db::Database::instance().exec("DELETE FROM mszkifej WHERE KOD <> '2020-00001'");
        db::Database::instance().exec("DELETE FROM nav_online_szamlak");
        db::Database::instance().exec("UPDATE mszkifej SET LEZARVA = '', nav_status = '', lezar_dat = '', POTL_FT = 0");
        // An empty unit makes the local document check refuse the invoice, the same refusal the
        // last test shows.
        db::Database::instance().exec("UPDATE mktet SET MEGYSEG = ? WHERE KOD = '2020-00001'",
                                      {c.invalidDocument ? "" : "Darab"});
        // With an invalid document the right password is used, so the refusal comes from the
        // document check and not from the token.
        service.password = c.invalidDocument ? "Jelszo1234" : "masik";
        click("BitBtn9");
        ASSERT_EQ(header("nav_status"), "Hibás") << dialogs.shown.join("|").toStdString();
        service.password = "Jelszo1234";
        // From here on, any request the service records would be a submission the mark should have
        // prevented.
        service.requests.clear();

        click("BitBtn8"); // "(mfr)"
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
        EXPECT_EQ(header("nav_status"), "Beküldve,OK (mfr)");
        EXPECT_EQ(header("LEZARVA"), "") << "the mark alone closes nothing";
        click("Btn_status_ell");
        EXPECT_TRUE(dialogs.shown.isEmpty())
            << "the status query has nothing to add to the user's own mark: " << dialogs.shown.join("|").toStdString();
        EXPECT_EQ(header("LEZARVA"), "");

        if (c.noTechnicalUser)
            db::Database::instance().exec("DELETE FROM nav_tech_user");
        click(c.closing);
        EXPECT_EQ(dialogs.shown, QStringList{closed});
        EXPECT_EQ(header("LEZARVA"), "L");
        EXPECT_EQ(header("nav_status"), "Beküldve,OK (mfr)");
        EXPECT_FALSE(header("lezar_dat").isEmpty());
        EXPECT_EQ(header("siker_bek"), "");
        EXPECT_EQ(record("2020-00001", "result_kod"), "Rendben (mfr)");
        EXPECT_EQ(record("2020-00001", "dokumentum").isEmpty(), c.invalidDocument)
            << "its document is fixed as a close fixes it; nothing refused is kept, since nothing is sent from it";
        EXPECT_TRUE(service.requests.isEmpty()) << "nothing is sent: the mark says the authority has it";
        click("BitBtn9");
        EXPECT_TRUE(dialogs.shown.isEmpty()) << "a closed, reported invoice is left alone";
        click("BitBtn_onkent");
        EXPECT_EQ(dialogs.shown,
                  QStringList{"A számla már le volt zárva. Mivel kézzel beküldöttként jelölték (mfr), a program nem "
                              "küldte be az adóhatóságnak."})
            << "nothing was sent";
        EXPECT_TRUE(service.requests.isEmpty());
        EXPECT_EQ(header("nav_status"), "Beküldve,OK (mfr)");

        click("BitBtn4"); // "Javítja"
        EXPECT_EQ(dialogs.shown, QStringList{"A számla lezárva, nem módosítható."});
        int printed = 0;
        // Counts print runs in place of printing and reports success.
        w->printRunner = [&printed](const report::PreparedReport&) { return ++printed > 0; };
        click("BitBtn3"); // print
        EXPECT_EQ(printed, 1) << dialogs.shown.join("|").toStdString();
        bool stornoShown = false;
        // Confirms the storno dialog in place of showing it.
        w->stornoDialogRunner = [&stornoShown](Tfstornoimp& d) {
            stornoShown = true;
            d.BitBtn_okClick();
        };
        click("BitBtn_stronozas_uj");
        EXPECT_TRUE(stornoShown) << dialogs.shown.join("|").toStdString();
        EXPECT_EQ(db::Database::instance().scalar("SELECT COUNT(*) FROM mszkifej WHERE STORNO = 'MK/2020-00001'").toInt(), 1);
        EXPECT_TRUE(service.requests.isEmpty());
    }
}

// The status query writes the authority's word for the submission into the header, under
// its own busy text.
TEST_F(ReportingPathsTest, MendedFault_TheStatusQueryWritesTheStateIntoTheHeader)
{
    // Collects the non-empty busy texts that the report passes back while it works.
    QStringList busy;
    InvoiceClosing::install({[&busy](const QString& kod, const QString& kind, ReportTrigger t) {
                                 return NavSend::report(kod, kind, t, [&busy](const QString& text) {
                                     if (!text.isEmpty())
                                         busy << text;
                                 });
                             },
                             {}},
                            &NavSend::Nav_szamla_status);
    struct Case {
        const char* answer;
        QString state, lezarva;
    };
    // Each case gives the status answer, the header text expected and whether the invoice stays
    // closed; the error and abort answers reopen it.
    const QList<Case> cases{{"RECEIVED", "Befogadva", "L"}, {"ERROR", "Hiba!", ""}, {"ABORTED", "Elutasítva", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        db::Database::instance().exec("DELETE FROM nav_online_szamlak");
        db::Database::instance().exec("UPDATE mszkifej SET LEZARVA = '', nav_status = ''");
        // The close's own status query gets PROCESSING and leaves "Nyomtatható", and the button's
        // query then gets the case's answer. Restarting replays the script from its start on each
        // pass.
        service.statusScript = {"PROCESSING", c.answer};
        service.restartStatusScript();
        click("BitBtn9");
        ASSERT_EQ(header("nav_status"), "Nyomtatható") << dialogs.shown.join("|").toStdString();
        busy.clear();
        click("Btn_status_ell");
        EXPECT_EQ(dialogs.shown, QStringList{c.state});
        EXPECT_EQ(header("nav_status"), c.state);
        EXPECT_EQ(header("LEZARVA"), c.lezarva);
        EXPECT_EQ(busy, QStringList{"Beküldött számla státuszának lekérdezése..."});
    }
}

// A close the local document check refuses leaves the invoice open and says so in the header;
// a voluntary report of a closed invoice leaves it closed.
TEST_F(ReportingPathsTest, MendedFault_AnInvalidDocumentMarksTheHeaderHibas)
{
    db::Database::instance().exec("UPDATE mktet SET MEGYSEG = '' WHERE KOD = '2020-00001'");
    struct Case {
        const char* button;
        QString lezarva;
    };
    for (const Case& c : {Case{"BitBtn9", ""}, Case{"BitBtn_onkent", "L"}}) {
        SCOPED_TRACE(c.button);
        db::Database::instance().exec("UPDATE mszkifej SET LEZARVA = ?, nav_status = ''", {c.lezarva});
        click(c.button);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].startsWith("Lezárás, beküldés megszakítva mert a számla formailag hibás."))
            << dialogs.shown[0].toStdString();
        EXPECT_EQ(header("nav_status"), "Hibás");
        EXPECT_EQ(header("LEZARVA"), c.lezarva);
        // The local check refuses the document before any request reaches the service.
        EXPECT_TRUE(service.requests.isEmpty());
    }
}

} // namespace
