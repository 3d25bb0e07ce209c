/*
 * Drives the closing, voluntary reporting, status query, manual marking and payment-date clearing
 * of InvoiceClosing against one mszkifej header row and the nav_online_szamlak send table. The
 * fixture fixes the clock and keeps a Dataset over mszkifej ordered by id. It also builds
 * Reporting values whose report callback returns a chosen ReportOutcome while logging each
 * kod/kind into sends and each trigger into triggers. A test inserts invoice 2020-00001 and puts
 * the dataset on it. It then passes an action's outcome to platform::show and checks
 * dialogs.shown, dialogs.asked and the columns read back with SQL.
 */
#include "InvoiceFixture.h"
#include "core/db/Dataset.h"
#include "invoicing/InvoiceClosing.h"
#include <QSqlQuery>

namespace {

// The register's closing and reporting actions with a send and a status query that
// answer as told, so every answer can be tried without the network.
class ClosingTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        // This fixed moment is what ClosingWithoutReportOrWhenClosedOrAnsweredNo expects to read
        // back from lezar_dat as 2020.07.01 09:05:03.
        clock.set(QDateTime(QDate(2020, 7, 1), QTime(9, 5, 3)));
        header = std::make_unique<db::Dataset>("mszkifej");
        header->setOrder({"id"});
    }
    void TearDown() override
    {
        // The dataset is released before the base TearDown runs, the reverse of the order in
        // SetUp.
        header.reset();
        InvoiceTest::TearDown();
    }

    // An invoice of the date, VAT, state and closing mark, made current.
    void invoice(const QDate& datum, double vat, const QString& lezarva = {}, const QString& status = {},
                 const QString& avkod = "V0002")
    {
        // Every row gets the number 2020-00001, so a test that inserts a second invoice must
        // delete the first. siker_bek carries a timestamp only when the status is exactly
        // "Beküldve,OK", and that timestamp is what the voluntary refusal text ends with.
        db::Database::instance().exec(
            "INSERT INTO mszkifej (KOD, DATUM, AFA_ERTEK, AVKOD, LEZARVA, nav_status, "
            "siker_bek, TELJESITVE, FIZMOD) VALUES ('2020-00001', ?, ?, ?, ?, ?, ?, "
            "'2020-07-05', 'Készpénz')",
            {db::toStorage(datum), vat, avkod, lezarva, status, status == "Beküldve,OK" ? "2020.06.01 10:00:00" : ""});
        // Opening after the insert and moving to the first row makes the new invoice the current
        // row, which is the row every action reads.
        header->open();
        header->first();
    }
    void sendRecord(const QString& state, const QString& message = {})
    {
        // The send key is the invoice number plus /BSZ, the same text that answering logs for a
        // send of this invoice.
        db::Database::instance().exec("INSERT INTO nav_online_szamlak (szamlaszam, result_kod, result_message) "
                                      "VALUES ('2020-00001/BSZ', ?, ?)",
                                      {state, message});
    }
    QString col(const QString& c)
    {
        // The column name is quoted so mixed-case names such as lezar_dat are taken as written.
        // NULL and empty both come back as an empty string, which is why ClearingThePaymentDate
        // checks TELJESITVE with isNull instead.
        return db::Database::instance().scalar("SELECT \"" + c + "\" FROM mszkifej WHERE KOD = '2020-00001'").toString();
    }
    // Reads result_kod of whichever send row comes first; the test that calls it holds only one.
    QString recordState() { return db::Database::instance().scalar("SELECT result_kod FROM nav_online_szamlak").toString(); }
    // A reporting whose every report ends in `outcome`; the triggers it was called with are kept.
    InvoiceClosing::Reporting answering(const ReportOutcome& outcome)
    {
        // The lambda captures this, so the Reporting must not outlive the fixture. The second
        // member, the notReady check, is left empty here;
        // WhatIsMissingForAnyReportIsSaidOnceBeforeAnythingIsAsked sets it to see when it is
        // consulted.
        return {[this, outcome](const QString& kod, const QString& kind, ReportTrigger trigger) {
                    sends << kod + "/" + kind;
                    triggers << trigger;
                    return outcome;
                },
                {}};
    }
    InvoiceClosing::Reporting answering(ReportOutcome::Kind kind, const QString& message = {})
    {
        // A shorthand with an empty state, so only the kind and the message steer what the
        // register shows.
        return answering(ReportOutcome{kind, {}, message});
    }

    std::unique_ptr<db::Dataset> header;
    // sends and triggers grow across every action of a test and are cleared only where a test
    // clears them itself.
    QStringList sends;
    QList<ReportTrigger> triggers;
};

// The reporting keeps the header's state; the register says one thing per action.
TEST_F(ClosingTest, EachOutcomeGivesOneBox)
{
    using K = ReportOutcome::Kind;
    // One outcome, with the texts expected after closing, after the voluntary report and after the
    // status query, in that order.
    struct Case {
        ReportOutcome answer;
        QStringList close, voluntary, status;
    };
    const QString done = "Az azonnali elektronikus beküldés befejeződött.";
    const QString vdone = "Az elektronikus beküldés befejeződött.";
    // A non-empty message is shown by all three actions. Without one, Done and Accepted give the
    // fixed done texts on closing and reporting, while the status query shows Done's own text or
    // the state, here Befogadva. NotReported with no message shows nothing on the first two
    // actions and a not-found text on the query.
    const QList<Case> cases{
        {{K::Done, "Rendben", {}}, {done}, {vdone}, {"Az elektronikus beküldés rendben befejeződött."}},
        {{K::Accepted, "Befogadva", {}}, {done}, {vdone}, {"Befogadva"}},
        {{K::Accepted, "", "A NAV befogadta a számlát"},
         {"A NAV befogadta a számlát"},
         {"A NAV befogadta a számlát"},
         {"A NAV befogadta a számlát"}},
        {{K::Unknown, "", "nem ismert"}, {"nem ismert"}, {"nem ismert"}, {"nem ismert"}},
        {{K::Reopened, "", "token hiba"}, {"token hiba"}, {"token hiba"}, {"token hiba"}},
        {{K::Rejected, "Elutasítva", "Elutasítva\r\rA NAV üzenete"},
         {"Elutasítva\r\rA NAV üzenete"},
         {"Elutasítva\r\rA NAV üzenete"},
         {"Elutasítva\r\rA NAV üzenete"}},
        {{K::NotReported, "", "formailag hibás"}, {"formailag hibás"}, {"formailag hibás"}, {"formailag hibás"}},
        {{K::NotReported, "", ""}, {}, {}, {"A számla nem szerepel az online beküldöttek között."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.message.toStdString() + " " + c.answer.state.toStdString());
        // Each case starts from one fresh open invoice dated 2020.06.01 with 100 000 of VAT.
        db::Database::instance().exec("DELETE FROM mszkifej");
        header->close();
        invoice(QDate(2020, 6, 1), 100000);
        dialogs.shown.clear();
        platform::show(InvoiceClosing::closeInvoice(*header, answering(c.answer)));
        EXPECT_EQ(dialogs.shown, c.close);
        dialogs.shown.clear();
        // Closing set LEZARVA, so it is cleared in the table and the dataset is re-read before the
        // voluntary report runs on the same invoice.
        db::Database::instance().exec("UPDATE mszkifej SET LEZARVA = ''");
        header->refresh();
        header->first();
        platform::show(InvoiceClosing::reportVoluntarily(*header, answering(c.answer)));
        EXPECT_EQ(dialogs.shown, c.voluntary);
        dialogs.shown.clear();
        platform::show(InvoiceClosing::queryReportStatus(*header, answering(c.answer)));
        EXPECT_EQ(dialogs.shown, c.status);
    }
    // Only the first case's three calls are checked: closing, voluntary report and status query
    // each pass their own trigger, in that order.
    EXPECT_EQ(triggers.mid(0, 3), (QList<ReportTrigger>{ReportTrigger::Close, ReportTrigger::Voluntary, ReportTrigger::Status}));
}

// Closing a closed invoice carries its pending report on without a question; one whose
// report is finished, or that was never reported, is left alone.
TEST_F(ClosingTest, ClosingAClosedInvoiceCarriesAPendingReportOn)
{
    // state is the allapot of the send row; carriedOn says whether closing the invoice again sends
    // it.
    struct Case {
        const char* state;
        bool carriedOn;
    };
    const Case cases[] = {
        {"lezárva", true}, {"elküldve", true}, {"befogadva", true}, {"kész", false}, {"elutasítva", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        db::Database::instance().exec("DELETE FROM mszkifej");
        db::Database::instance().exec("DELETE FROM nav_online_szamlak");
        header->close();
        // The invoice is already closed and carries 150 000 of VAT.
        invoice(QDate(2020, 6, 1), 150000, "L", "Nyomtatható");
        db::Database::instance().exec("INSERT INTO nav_online_szamlak (szamlaszam, allapot) VALUES ('2020-00001/BSZ', ?)",
                                      {QString::fromUtf8(c.state)});
        // Cleared per case because the send count is checked per case.
        sends.clear();
        dialogs.asked.clear();
        platform::show(InvoiceClosing::closeInvoice(*header, answering(ReportOutcome::Kind::Done)));
        EXPECT_EQ(sends.size(), c.carriedOn ? 1 : 0);
        // Whether or not the report is carried on, nothing is asked.
        EXPECT_TRUE(dialogs.asked.isEmpty());
    }
}

TEST_F(ClosingTest, ClosingWithoutReportOrWhenClosedOrAnsweredNo)
{
    // This is 99 999 of VAT on a 2020 invoice, the case that the later message calls under the
    // threshold.
    invoice(QDate(2020, 6, 1), 99999);
    // The single queued answer refuses the first close's question, so LEZARVA stays empty.
    dialogs.answers = {false};
    platform::show(InvoiceClosing::closeInvoice(*header, answering(ReportOutcome::Kind::Done)));
    EXPECT_EQ(col("LEZARVA"), "");
    // The second close asks again and this time closes, stamping lezar_dat with the fixed clock
    // without any send.
    platform::show(InvoiceClosing::closeInvoice(*header, answering(ReportOutcome::Kind::Done)));
    EXPECT_TRUE(sends.isEmpty()) << "under the threshold, no tax number, 2020: no report";
    EXPECT_EQ(col("LEZARVA"), "L");
    EXPECT_EQ(col("lezar_dat"), "2020.07.01 09:05:03");
    platform::show(InvoiceClosing::closeInvoice(*header, answering(ReportOutcome::Kind::Done)));
    // There are two questions in all, one for each earlier close; the third close, on a closed
    // invoice, asks nothing.
    EXPECT_EQ(dialogs.asked.size(), 2) << "a closed invoice is left alone without a question";
}

TEST_F(ClosingTest, VoluntaryReportRefusals)
{
    // The invoice date and status, and the one text the refusal shows.
    struct Case {
        QDate datum;
        QString status;
        QString shown;
    };
    // The date 2018.07.01 is refused even though it equals the date in the message, while the next
    // test's 2018.07.02 goes through. When both reasons apply, the already-sent text follows after
    // \r, with siker_bek appended directly after it.
    const QList<Case> cases{
        {QDate(2018, 7, 1), "", "A számla kelte kisebb mint az online kötelezettség kezdő dátuma (2018.07.01)"},
        {QDate(2018, 7, 1),
         "Beküldve,OK",
         "A számla kelte kisebb mint az online kötelezettség kezdő dátuma (2018.07.01)\rEz az számla már korábban "
         "beküldésre került.2020.06.01 10:00:00"},
        {QDate(2020, 6, 1), "Beküldve,OK", "\rEz az számla már korábban beküldésre került.2020.06.01 10:00:00"},
    };
    for (const Case& c : cases) {
        db::Database::instance().exec("DELETE FROM mszkifej");
        header->close();
        invoice(c.datum, 10, "", c.status);
        dialogs.shown.clear();
        platform::show(InvoiceClosing::reportVoluntarily(*header, answering(ReportOutcome::Kind::Done)));
        EXPECT_EQ(dialogs.shown, QStringList{c.shown});
    }
    // No case sends anything or asks anything.
    EXPECT_TRUE(sends.isEmpty());
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(ClosingTest, VoluntaryReportOfMarkedInvoiceGoesAndReleasesTheScheduler)
{
    // The status has the (mfr) suffix, so invoice() leaves siker_bek empty and the already-sent
    // refusal does not apply. The date is one day after the refused 2018.07.01.
    invoice(QDate(2018, 7, 2), 10, "", "Beküldve,OK (mfr)");
    bool pausedWhileSending = false;
    InvoiceClosing::Reporting r = answering(ReportOutcome::Kind::Done);
    // The inner callback is copied before r.report is replaced, so the wrapper calls the logging
    // callback and not itself.
    auto inner = r.report;
    r.report = [&](const QString& kod, const QString& kind, ReportTrigger t) {
        // Records nav_szemafor at the moment of sending; it must be set then and cleared once the
        // action has ended.
        pausedWhileSending = settings().nav_szemafor;
        return inner(kod, kind, t);
    };
    platform::show(InvoiceClosing::reportVoluntarily(*header, r));
    EXPECT_EQ(dialogs.asked, QStringList{"\rValóban akarja továbbítani az adóhatóság felé ?"});
    EXPECT_EQ(sends, QStringList{"2020-00001/BSZ"});
    EXPECT_TRUE(pausedWhileSending);
    EXPECT_FALSE(settings().nav_szemafor);
}

TEST_F(ClosingTest, ManualMark)
{
    // An invoice whose status is Hibás and which has no send row yet.
    invoice(QDate(2020, 6, 1), 10, "", "Hibás");
    platform::show(InvoiceClosing::markReportedByHand(*header));
    EXPECT_EQ(col("nav_status"), "Hibás") << "no send record: nothing happens";
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Once a send row exists, here with result Hiba! and state elutasítva, the mark rewrites
    // nav_status and result_kod but leaves LEZARVA and siker_bek empty.
    sendRecord("Hiba!");
    db::Database::instance().exec("UPDATE nav_online_szamlak SET allapot = 'elutasítva'");
    platform::show(InvoiceClosing::markReportedByHand(*header));
    EXPECT_EQ(col("nav_status"), "Beküldve,OK (mfr)");
    EXPECT_EQ(col("LEZARVA"), "");
    EXPECT_EQ(col("siker_bek"), "");
    EXPECT_EQ(recordState(), "Rendben (mfr)");

    // A second mark on the same invoice only shows a text saying that it was already done.
    platform::show(InvoiceClosing::markReportedByHand(*header));
    EXPECT_EQ(dialogs.shown, QStringList{"Ez a számla eletronikus beküldése már korábban rendben megtörtént."});
}

TEST_F(ClosingTest, ClearingThePaymentDate)
{
    // TELJESITVE is written by invoice(); the text and flag columns are set beside it to show that
    // they survive the clearing.
    invoice(QDate(2020, 6, 1), 10);
    db::Database::instance().exec("UPDATE mszkifej SET STELJESITVE = '2020.07.05', CTELJESITVE = 'F'");
    header->refresh();
    header->first();
    InvoiceClosing::clearPaymentDate(*header);
    // isNull is used here because col would read NULL and empty alike.
    EXPECT_TRUE(db::Database::instance().scalar("SELECT TELJESITVE FROM mszkifej").isNull());
    EXPECT_EQ(col("STELJESITVE"), "2020.07.05");
    EXPECT_EQ(col("CTELJESITVE"), "F") << "a cash invoice still shows as paid";
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

} // namespace

TEST_F(ClosingTest, WhatIsMissingForAnyReportIsSaidOnceBeforeAnythingIsAsked)
{
    InvoiceClosing::Reporting r = answering(ReportOutcome::Kind::Done);
    int consulted = 0;
    // notReady counts its calls and returns a fixed text naming what is missing.
    r.notReady = [&consulted] {
        ++consulted;
        return QStringLiteral("Nincs technikai felhasználó.");
    };
    invoice(QDate(2020, 6, 1), 200000);
    // Both actions show that text once each and stop before any question, send or column write.
    platform::show(InvoiceClosing::closeInvoice(*header, r));
    platform::show(InvoiceClosing::reportVoluntarily(*header, r));
    EXPECT_EQ(dialogs.shown, QStringList({"Nincs technikai felhasználó.", "Nincs technikai felhasználó."}));
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_TRUE(sends.isEmpty());
    EXPECT_EQ(col("LEZARVA"), "");
    EXPECT_EQ(col("nav_status"), "");
    EXPECT_EQ(col("lezar_dat"), "");

    // An invoice that need not be reported closes all the same.
    db::Database::instance().exec("DELETE FROM mszkifej");
    header->close();
    // With 99 999 of VAT no report is due, so closing never consults notReady.
    invoice(QDate(2020, 6, 1), 99999);
    consulted = 0;
    platform::show(InvoiceClosing::closeInvoice(*header, r));
    EXPECT_EQ(consulted, 0);
    EXPECT_EQ(col("LEZARVA"), "L");

    // One marked as reported by hand is closed, or reported, without the authority: nothing
    // is missing for it.
    db::Database::instance().exec("DELETE FROM mszkifej");
    header->close();
    // Marked by hand, with a send row in state kész: neither action consults notReady, each asks
    // once, and each reaches report with its own trigger.
    invoice(QDate(2020, 6, 1), 200000, "", "Beküldve,OK (mfr)");
    sendRecord("Rendben (mfr)");
    db::Database::instance().exec("UPDATE nav_online_szamlak SET allapot = 'kész'");
    dialogs.asked.clear();
    platform::show(InvoiceClosing::closeInvoice(*header, r));
    platform::show(InvoiceClosing::reportVoluntarily(*header, r));
    EXPECT_EQ(consulted, 0);
    EXPECT_EQ(dialogs.asked.size(), 2);
    // These are the only report calls in the test; the earlier actions never reached report.
    EXPECT_EQ(triggers, QList<ReportTrigger>({ReportTrigger::Close, ReportTrigger::Voluntary}));
}
