/*
 * Tests the rules and the send that report invoices to the tax authority, in two groups. The first
 * group uses only the database and clock of DbTest: the must-report threshold and dates, the
 * timestamp format, how status replies map to states, and the status text and pending count read
 * from nav_online_szamlak. The second group closes invoices through InvoiceClosing and NavSend
 * against the local service of RegisterServiceTest. After each call it checks the dialogs, the
 * busy texts, the service's recorded requests and the stored rows. Each test sets the clock, the
 * service script, the password or the internet settings before it creates or closes the invoice,
 * because the send reads them while it runs.
 */
#include "tests/reporting/RegisterServiceFixture.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "invoicing/InvoiceClosing.h"
#include "invoicing/ReportingRules.h"
#include "reporting/HttpTransport.h"
#include "reporting/NavSend.h"
#include "reporting/TFnavonline_indy.h"
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// ---- rules without the network ----

struct MustReportCase {
    // Streamed after a failing EXPECT so the report names the case that failed.
    const char* name;
    // A customer code looked up in ugyfelek by KOD; "NINCS" has no row there.
    QString buyer;
    QDate date;
    // A negative value is a storno; the -100000 case expects true, so the threshold is met by the
    // amount's size, not its sign.
    double vat;
    bool expected;
};

class ReportingTest : public DbTest {};

TEST_F(ReportingTest, ThresholdAndDates)
{
    // Three buyers: one with a tax number, one with an empty one and one with blanks only. The
    // blanks-only buyer is expected to count as having a tax number.
    db::Database::instance().exec("INSERT INTO ugyfelek (KOD, ADOSZAM) VALUES ('V0001', '12345678-2-41'), "
                                  "('V0002', ''), ('V0003', '   ')");
    // The cases trace three periods. Before 2020.07.01 only a VAT of at least 100000 reports, so
    // 99999.99 with a tax number on 2020.06.30 is false. From 2020.07.01 a buyer with a non-empty
    // tax number reports at any VAT, even 10. A buyer with an empty tax number or no row does not.
    // From 2021.01.01 every invoice reports, even at VAT 0.
    const QList<MustReportCase> cases{
        {"exactly the threshold before any date", "V0002", QDate(2019, 1, 1), 100000, true},
        {"storno of exactly the threshold", "V0002", QDate(2019, 1, 1), -100000, true},
        {"just under the threshold with tax number, day before", "V0001", QDate(2020, 6, 30), 99999.99, false},
        {"tax number from 2020.07.01", "V0001", QDate(2020, 7, 1), 99999, true},
        {"no tax number on 2020.07.01", "V0002", QDate(2020, 7, 1), 99999, false},
        {"buyer without customer row", "NINCS", QDate(2020, 12, 31), 99999, false},
        {"tax number of blanks counts as given", "V0003", QDate(2020, 7, 1), 10, true},
        {"day before 2021", "V0002", QDate(2020, 12, 31), 0, false},
        {"any invoice from 2021.01.01", "V0002", QDate(2021, 1, 1), 0, true},
    };
    for (const MustReportCase& c : cases)
        EXPECT_EQ(ReportingRules::kotelezo_bekuldeni(c.buyer, QString(), c.date, c.vat), c.expected) << c.name;
}

TEST_F(ReportingTest, NowStringbeHasNoLeadingZeroInTheHour)
{
    // The fixture clock supplies "now", so the expected string is fixed.
    clock.set(QDateTime(QDate(2020, 7, 1), QTime(9, 5, 3)));
    // The date is dotted with a trailing dot and the hour has no leading zero, so 09:05:03 becomes
    // "9:05:03". Minutes and seconds keep two digits.
    EXPECT_EQ(NavSend::NowStringbe(), "2020.07.01. 9:05:03");
}

TEST_F(ReportingTest, EveryStatusMapsToItsSendState)
{
    struct Case {
        QString reply;
        QString state;
        bool messageChanges;
        QString message;
    };
    // Builds the smallest reply that readStatusReply accepts: funcCode OK, the invoice status and
    // any extra validation elements after it.
    auto reply = [](const QString& status, const QString& extra = {}) {
        return "<r><result><funcCode>OK</funcCode></result><invoiceStatus>" + status + "</invoiceStatus>" + extra + "</r>";
    };
    // The message carries an escaped ampersand, and the expected text has it unescaped, so the
    // reader decodes XML entities.
    const QString warn = "<validationResultCode>WARN</validationResultCode><message>Figyelem &amp; nézze meg</message>";
    const QString err = "<validationResultCode>ERROR</validationResultCode><message>Hibás adószám</message>";
    // RECEIVED and SAVED both give Befogadva and leave the message alone, even when an ERROR
    // validation is present. DONE changes the message only when a warning comes. ABORTED changes
    // it even without a message, clearing the old one. An unknown status gives an empty state.
    const QList<Case> cases{
        {reply("RECEIVED", err), "Befogadva", false, ""},
        {reply("PROCESSING"), "Feldolgozás alatt", false, ""},
        {reply("SAVED"), "Befogadva", false, ""},
        {reply("DONE"), "Rendben", false, ""},
        {reply("DONE", warn), "Rendben", true, "Figyelem & nézze meg"},
        {reply("ABORTED", err), "Elutasítva", true, "Hibás adószám"},
        {reply("ABORTED"), "Elutasítva", true, ""},
        {reply("ERROR", err), "Hiba!", true, "Hibás adószám"},
        {reply("UNKNOWN"), "", false, ""},
    };
    for (const Case& c : cases) {
        // A static parse of the reply text; no request is made.
        const auto r = TFnavonline_indy::readStatusReply(c.reply);
        EXPECT_EQ(r.state, c.state) << c.reply.toStdString();
        EXPECT_EQ(r.messageChanges, c.messageChanges) << c.reply.toStdString();
        EXPECT_EQ(r.message, c.message) << c.reply.toStdString();
    }
}

TEST_F(ReportingTest, StatusTextAndPendingWarningCount)
{
    // One row for each allapot and result the status text and pending count distinguish. Row
    // 2020-00009 is left out on purpose.
    db::Database::instance().exec(
        "INSERT INTO nav_online_szamlak (szamlaszam, szamla_valid, result_kod, result_message, allapot) VALUES "
        "('2020-00001/BSZ', 'Valid', '', '', 'lezárva'), ('2020-00002/BSZ', 'Valid', 'Hiba!', 'Rossz', 'elutasítva'), "
        "('2020-00003/BSZ', 'Valid', 'Rendben', '', 'kész'), ('2020-00004/BSZ', 'Valid', 'Rendben (mfr)', '', 'kész'), "
        "('2020-00005/BSZ', 'Valid', 'Elutasítva', 'Nem', 'elutasítva'), ('2020-00006/BSZ', 'Hibás!', '', '', ''), "
        "('2020-00007/BSZ', 'Valid', 'Befogadva', '', 'befogadva'), ('2020-00008/BSZ', 'Valid', '', '', 'elküldve'), "
        "('2020-00010/BSZ', 'Valid', '', '', '')");
    // An invoice with no row gives "Nincs".
    EXPECT_EQ(NavSend::Nav_szamla_status("2020-00009/BSZ"), "Nincs");
    // A result_kod with a suffix in brackets is still shown as "Rendben".
    EXPECT_EQ(NavSend::Nav_szamla_status("2020-00004/BSZ"), "Rendben");
    // A failure is shown with its code in brackets, then the stored message on the next line after
    // a \r.
    EXPECT_EQ(NavSend::Nav_szamla_status("2020-00002/BSZ"), "A NAV elutasította (Hiba!)\rRossz");
    // With no result yet, the allapot value is put into words instead of leaving a blank line.
    EXPECT_EQ(NavSend::Nav_szamla_status("2020-00008/BSZ"), "Ellenőrzés alatt: a beküldés eredménye még nem ismert")
        << "the state in words, no empty line";

    // pendingCount walks a Dataset over the table, ordered by id.
    db::Dataset t("nav_online_szamlak");
    t.setOrder({"id"});
    // Nine rows, minus the two Rendben rows, the Elutasítva row and the invalid document, gives 5.
    // The remaining five are rows 1, 2, 7, 8 and 10.
    EXPECT_EQ(NavSend::pendingCount(t), 5)
        << "closed, accepted, unknown, failed (\"Hiba!\") and open with a valid document; not the done, refused or "
           "invalid ones";
    // The count of 3 appears as "(3 Db.)", and \r separates the lines.
    EXPECT_EQ(NavSend::pendingWarning(NavSend::PendingReports{3, {}}),
              QString("A program talált olyan nagy értékű számlát (3 Db.)\rmelynek beküldése kötelező az adóhatóság "
                      "számára, és még nem fejeződött be.\r\rIndítsa el a feladatütemező pontot és biztosítson időt "
                      "hogy az automata\rmodul befejezhesse a beküldést."));
}

// ---- the send against the local authority service ----

class SendTest : public RegisterServiceTest {
protected:
    SendTest() : RegisterServiceTest(5000) {}

    // The Reporting value closeInvoice takes: its first member forwards each report to NavSend;
    // its second is left default.
    InvoiceClosing::Reporting reporting()
    {
        return {[this](const QString& kod, const QString& kind, ReportTrigger t) {
                    // The progress callback appends each text to busy so tests can compare the
                    // whole sequence.
                    return NavSend::report(kod, kind, t, [this](const QString& text) { busy << text; });
                },
                {}};
    }

    QVariantMap row(const QString& table, const QString& keyColumn, const QString& key)
    {
        // The table and column names are quoted into the SQL and the key is bound as a parameter.
        // Only the first matching row is read.
        QSqlQuery q =
            db::Database::instance().exec(QString("SELECT * FROM \"%1\" WHERE \"%2\" = ?").arg(table, keyColumn), {key});
        QVariantMap m;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                m.insert(q.record().fieldName(i), q.value(i));
        // An empty map means no row. Tests use this to assert that no report record was created.
        return m;
    }
    QVariantMap header(const QString& kod) { return row("mszkifej", "KOD", kod); }
    // Report records are keyed by the invoice code followed by "/BSZ".
    QVariantMap record(const QString& kod) { return row("nav_online_szamlak", "szamlaszam", kod + "/BSZ"); }
    int count(const QString& operation) const
    {
        int n = 0;
        // Adds one for each recorded request of that operation, counting the bool as 0 or 1.
        for (const auto& r : service.requests)
            n += r.operation == operation;
        return n;
    }

    // Closed while the internet is switched off: closed, its document fixed, nothing sent.
    void closeOffline(const QString& kod)
    {
        // With the internet off the close fixes the document but sends nothing.
        settings().internet_kikapcsolva = true;
        current(kod);
        platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
        settings().internet_kikapcsolva = false;
        // A close without internet clears internet_elerheto, as a later test checks, so it is set
        // back for the send that follows.
        settings().internet_elerheto = true;
        // Cleared so that later assertions see only the dialogs of the step under test.
        dialogs.shown.clear();
        ASSERT_EQ(record(kod)["allapot"].toString(), "lezárva");
    }

    // The progress texts in the order the send reported them.
    QStringList busy;
};

TEST_F(SendTest, MandatoryInvoiceIsClosedSubmittedQueriedAndEndsRendben)
{
    // Fixes the close time that the header and record timestamps below are checked against.
    clock.set(QDateTime(QDate(2020, 7, 1), QTime(9, 5, 3)));
    invoice("2020-00001", 100000);
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));

    // Exactly one confirmation is asked before closing.
    EXPECT_EQ(dialogs.asked, QStringList{"Biztos hogy a számla lezárható ?"});
    EXPECT_EQ(dialogs.shown, QStringList{"Az azonnali elektronikus beküldés befejeződött."});
    // Five numbered steps, then an empty text that clears the busy display.
    EXPECT_EQ(busy,
              QStringList({"1/5 Beküldés előkészítése...",
                           "2/5 Számla tartalmi ellenőrzése( Validálás)...",
                           "3/5 Kapcsolatfelvétel a NAV szerverével...",
                           "4/5 Számla elektronikus beküldése..",
                           "5/5 Várakozás a NAV feldolgozás eredményére...",
                           ""}));
    // The wait for the processing result advances the fixture clock. This matches the two seconds
    // between lezar_dat (09:05:03) and siker_bek (09:05:05).
    EXPECT_EQ(clock.paused, 2000);
    // Three requests; index 1 is the submission, which follows the token exchange.
    ASSERT_EQ(service.requests.size(), 3);
    for (const auto& r : service.requests)
        EXPECT_EQ(r.schemaErrors, "") << r.operation.toStdString();
    EXPECT_EQ(count("manageInvoice"), 1);
    EXPECT_TRUE(service.requests[1].body.contains("<invoiceOperation>CREATE</invoiceOperation>"));

    // The header stores times zero-padded as "yyyy.MM.dd hh:mm:ss". The report record uses the
    // NowStringbe format instead.
    const QVariantMap h = header("2020-00001");
    EXPECT_EQ(h["LEZARVA"].toString(), "L");
    EXPECT_EQ(h["nav_status"].toString(), "Beküldve,OK");
    EXPECT_EQ(h["szamla_valid"].toString(), "Helyes");
    EXPECT_EQ(h["siker_bek"].toString(), "2020.07.01 09:05:05");
    EXPECT_EQ(h["lezar_dat"].toString(), "2020.07.01 09:05:03") << "closed before anything left";
    EXPECT_EQ(reg->Table1->text("nav_status"), "Beküldve,OK") << "the register shows the new state";

    const QVariantMap r = record("2020-00001");
    EXPECT_EQ(r["szamla_valid"].toString(), "Valid");
    EXPECT_EQ(r["lezaras_idopontja"].toString(), "2020.07.01. 9:05:03");
    EXPECT_EQ(r["tranzakction_id"].toString(), service.transactions.value(0));
    EXPECT_EQ(r["bekuldes_kezdete"].toString(), "2020.07.01. 9:05:03");
    EXPECT_EQ(r["last_result_time"].toString(), "2020.07.01. 9:05:05");
    EXPECT_EQ(r["result_kod"].toString(), "Rendben");
    EXPECT_EQ(r["tokenexchange"].toString(), service.issuedEncodedTokens.value(0));
    EXPECT_FALSE(r["crcszam"].toString().isEmpty());
    EXPECT_EQ(r["avkod"].toString(), "V0001");

    // The exchange files go under xml_most, in a folder named by the code and kind with the slash
    // removed.
    const QStringList files = QDir(path("xml_most/2020-00001BSZ")).entryList(QDir::Files);
    for (const char* f : {"szamla.xml",
                          "szamla_base64_encode.txt",
                          "tokenexchange.xml",
                          "handshake.xml",
                          "manageinvoice.xml",
                          "manageinvoice_reply.xml",
                          "querytransactionstatus.xml",
                          "querytransactionstatus_reply.xml"})
        EXPECT_TRUE(files.contains(f)) << f;
    // The saved reply is re-indented, not stored as the raw response.
    EXPECT_TRUE(readText("xml_most/2020-00001BSZ/querytransactionstatus_reply.xml").contains("\n  <result>"));
    EXPECT_TRUE(readText("xml_most/2020-00001BSZ/manageinvoice_reply.xml").contains(service.transactions.value(0)));
}

TEST_F(SendTest, InvoiceThatNeedNotBeReportedClosesWithoutSend)
{
    // This invoice stays below the must-report rules on its date, so closing makes no request and
    // creates no report row.
    invoice("2020-00002", 27000);
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    EXPECT_TRUE(service.requests.isEmpty());
    EXPECT_TRUE(record("2020-00002").isEmpty());
    const QVariantMap h = header("2020-00002");
    EXPECT_EQ(h["LEZARVA"].toString(), "L");
    // This test does not set the clock, so this is the fixture's default time.
    EXPECT_EQ(h["lezar_dat"].toString(), "2026.03.10 10:30:00");
    EXPECT_EQ(h["nav_status"].toString(), "");
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Closed already: nothing asked, nothing done.
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    // Still one question: closing an invoice that is already closed asks nothing.
    EXPECT_EQ(dialogs.asked.size(), 1);
}

TEST_F(SendTest, PendingStateClosesAsNyomtathatoWithoutSuccessDate)
{
    // The service answers each status query with the next scripted status. RECEIVED leaves the
    // invoice pending.
    service.statusScript = {"RECEIVED"};
    invoice("2020-00003", 150000);
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    const QVariantMap h = header("2020-00003");
    EXPECT_EQ(h["LEZARVA"].toString(), "L");
    // A pending invoice is closed as printable, and no success date is set until the result is
    // known.
    EXPECT_EQ(h["nav_status"].toString(), "Nyomtatható");
    EXPECT_EQ(h["siker_bek"].toString(), "");
    EXPECT_EQ(record("2020-00003")["result_kod"].toString(), "Befogadva");
}

TEST_F(SendTest, RejectedInvoiceIsShownWithTheReasonAndStaysOpen)
{
    // An ABORTED reply with this message: the invoice must stay open, and its dialog shows the
    // state, a blank line and the reason.
    service.statusScript = {"ABORTED"};
    service.statusMessage = "A vevő adószáma érvénytelen";
    invoice("2020-00004", 120000);
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    const QVariantMap h = header("2020-00004");
    EXPECT_EQ(h["LEZARVA"].toString(), "");
    EXPECT_EQ(h["nav_status"].toString(), "Elutasítva");
    EXPECT_EQ(h["siker_bek"].toString(), "");
    EXPECT_EQ(dialogs.shown, QStringList{"Elutasítva\r\rA vevő adószáma érvénytelen"});
    EXPECT_EQ(record("2020-00004")["result_message"].toString(), "A vevő adószáma érvénytelen");
}

TEST_F(SendTest, RefusedTokenIsShownAndNeverCountsAsReport)
{
    // A wrong password makes the token exchange fail before anything is submitted.
    service.password = "masik";
    invoice("2020-00005", 120000);
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    EXPECT_EQ(count("manageInvoice"), 0) << "a failed token exchange ends the send";
    EXPECT_EQ(count("queryTransactionStatus"), 0);
    const QVariantMap h = header("2020-00005");
    EXPECT_EQ(h["LEZARVA"].toString(), "");
    EXPECT_EQ(h["nav_status"].toString(), "Hibás");
    // One failure, one message: the authority's code and text in Hungarian, no XML.
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join("|").toStdString();
    EXPECT_TRUE(dialogs.shown[0].startsWith("Hibauzenet:A NAV elutasította a kérést (INVALID_SECURITY_USER)."))
        << dialogs.shown[0].toStdString();
    EXPECT_TRUE(dialogs.shown[0].contains("Helytelen authentikációs adatok!"));
    EXPECT_FALSE(dialogs.shown[0].contains("<"));
}

TEST_F(SendTest, InternetSwitchedOffClosesTheInvoiceAndLeavesItsDocumentToTheScheduler)
{
    // The close must still close the invoice and fix its document. The record is left with allapot
    // lezárva for the scheduler.
    settings().internet_kikapcsolva = true;
    invoice("2020-00006", 120000);
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    EXPECT_EQ(dialogs.shown,
              QStringList{"A beküldés jelenleg nem lehetséges mert nincs internet elérés.\r"
                          "A feladatot átvette az ütemező."});
    EXPECT_TRUE(service.requests.isEmpty());
    EXPECT_FALSE(settings().internet_elerheto);
    EXPECT_EQ(record("2020-00006")["szamla_valid"].toString(), "Valid");
    EXPECT_EQ(record("2020-00006")["tranzakction_id"].toString(), "");
    EXPECT_EQ(record("2020-00006")["allapot"].toString(), "lezárva");
    EXPECT_FALSE(record("2020-00006")["dokumentum"].toString().isEmpty()) << "the document is fixed with the close";
    EXPECT_EQ(header("2020-00006")["szamla_valid"].toString(), "Helyes");
    EXPECT_EQ(header("2020-00006")["LEZARVA"].toString(), "L") << "the scheduler sends only closed invoices";
    reg->refresh();
    ASSERT_TRUE(reg->Table1->locate("KOD", "2020-00006"));
    // A closed invoice can no longer be modified in the register.
    EXPECT_FALSE(reg->beginModify());

    // Internet back: the fixed document goes, whatever the database says of the invoice now.
    const QString fixed = record("2020-00006")["dokumentum"].toString();
    // Changes the invoice's data after the close. The submission below must still carry the
    // document fixed at close time.
    db::Database::instance().exec("UPDATE mktet SET KESZLET = 5 WHERE KOD = '2020-00006'");
    settings().internet_kikapcsolva = false;
    // The scheduler trigger sends the stored record and reports Done.
    EXPECT_EQ(int(NavSend::report("2020-00006", "BSZ", ReportTrigger::Scheduler).kind), int(ReportOutcome::Kind::Done));
    ASSERT_EQ(service.invoices.value("MK/2020-00006").size(), 1);
    // The service keeps each submitted invoice's bytes, and they equal the base64-decoded stored
    // document.
    EXPECT_EQ(service.invoices.value("MK/2020-00006")[0], QByteArray::fromBase64(fixed.toLatin1()));
}

TEST_F(SendTest, StaleStateOfEarlierAttemptIsResetAtSendStart)
{
    invoice("2020-00007", 120000);
    // A record left by an earlier attempt, with a transaction id and a result. The update below
    // turns the result into a failure, so the record is submitted again.
    db::Database::instance().exec("INSERT INTO nav_online_szamlak (szamlaszam, tranzakction_id, result_kod, result_message) "
                                  "VALUES ('2020-00007/BSZ', '499999', 'Rendben', '')");
    // A record whose earlier transaction failed is submitted anew; this attempt is refused.
    db::Database::instance().exec("UPDATE nav_online_szamlak SET result_kod = 'Hiba!', result_message = 'régi'");
    service.password = "masik";
    // The refused token exchange ends this attempt as "Hibás". The result, message and transaction
    // id were already cleared at its start.
    EXPECT_EQ(NavSend::nav_online_bekuldes("2020-00007", "BSZ"), "Hibás");
    const QVariantMap r = record("2020-00007");
    EXPECT_EQ(r["result_kod"].toString(), "");
    EXPECT_EQ(r["result_message"].toString(), "");
    EXPECT_EQ(r["tranzakction_id"].toString(), "");
    EXPECT_EQ(count("queryTransactionStatus"), 0) << "the old transaction is not read as this one";
}

TEST_F(SendTest, MendedFault_StaleRejectionIsClearedSoTheSchedulerTakesTheRecordWithInternetOff)
{
    invoice("2020-00014", 120000);
    // A record rejected earlier, with its old transaction. With the internet off,
    // nav_online_bekuldes returns an empty state and clears the old result, so pendingCount counts
    // the record.
    db::Database::instance().exec(
        "INSERT INTO nav_online_szamlak (szamlaszam, szamla_valid, tranzakction_id, result_kod, result_message, allapot) "
        "VALUES ('2020-00014/BSZ', 'Valid', '499999', 'Elutasítva', 'régi ok', 'elutasítva')");
    settings().internet_kikapcsolva = true;
    EXPECT_EQ(NavSend::nav_online_bekuldes("2020-00014", "BSZ"), "");
    const QVariantMap r = record("2020-00014");
    EXPECT_EQ(r["result_kod"].toString(), "");
    EXPECT_EQ(r["result_message"].toString(), "");
    EXPECT_EQ(r["tranzakction_id"].toString(), "");
    db::Dataset t("nav_online_szamlak");
    t.setOrder({"id"});
    EXPECT_EQ(NavSend::pendingCount(t), 1) << "the pending-report warning counts the record handed to the scheduler";
}

TEST_F(SendTest, SecondSendAfterRejectionReusesTheRecordWithTheNewTransaction)
{
    // Two scripted statuses are consumed in order, one by each send. The same record row is reused
    // and receives the second transaction id.
    service.statusScript = {"ABORTED", "DONE"};
    service.statusMessage = "Hibás adószám";
    invoice("2020-00015", 120000);
    EXPECT_EQ(NavSend::nav_online_bekuldes("2020-00015", "BSZ"), "Elutasítva");
    EXPECT_EQ(record("2020-00015")["result_message"].toString(), "Hibás adószám");
    service.statusMessage.clear(); // done without warnings
    EXPECT_EQ(NavSend::nav_online_bekuldes("2020-00015", "BSZ"), "Rendben");
    ASSERT_EQ(service.transactions.size(), 2);
    EXPECT_EQ(db::Database::instance().scalar("SELECT COUNT(*) FROM nav_online_szamlak").toInt(), 1);
    const QVariantMap r = record("2020-00015");
    EXPECT_EQ(r["tranzakction_id"].toString(), service.transactions[1]);
    EXPECT_EQ(r["result_kod"].toString(), "Rendben");
    EXPECT_EQ(r["result_message"].toString(), "") << "the rejection's reason does not stay with the accepted invoice";
}

TEST_F(SendTest, TransactionIdIsCommittedAtOnceAndNotSubmittedTwice)
{
    invoice("2020-00008", 120000);
    closeOffline("2020-00008");
    {
        // A send that ends right after the submission (as after a crash).
        TFnavonline_indy c;
        // The same order a send uses: locate or append the record, exchange a token, then submit.
        // Submitting needs both steps before it.
        c.locateOrAppendRecord("2020-00008/BSZ");
        ASSERT_TRUE(c.exchangeToken().ok);
        const TFnavonline_indy::Result r = c.submitCurrentRecord();
        ASSERT_TRUE(r.ok) << r.message.toStdString();
    }
    {
        // Seen from another connection: the transaction id is on disk already.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(db::Database::instance().path());
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("SELECT tranzakction_id FROM nav_online_szamlak WHERE szamlaszam = '2020-00008/BSZ'"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), service.transactions.value(0));
        // The query is finished and the connection closed inside this block so that no open query
        // remains when removeDatabase drops the connection.
        q.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase("other");

    // The close finds the stored transaction and queries it, so the total number of submissions
    // stays at one.
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    EXPECT_EQ(count("manageInvoice"), 1) << "closing queried the accepted submission instead of sending it again";
    EXPECT_EQ(header("2020-00008")["nav_status"].toString(), "Beküldve,OK");
}

TEST_F(SendTest, StornoIsSubmittedAsStornoWithItsHash)
{
    // A negative invoice whose STORNO field names the earlier invoice it cancels.
    invoice("2020-00009", -120000, {{"STORNO", "MK/2020-00001/BSZ"}});
    NavSend::nav_online_bekuldes("2020-00009", "BSZ");
    ASSERT_EQ(count("manageInvoice"), 1);
    const QByteArray body = service.requests[1].body;
    EXPECT_TRUE(body.contains("<invoiceOperation>STORNO</invoiceOperation>"));
    EXPECT_EQ(service.requests[1].schemaErrors, "");
    EXPECT_EQ(record("2020-00009")["result_kod"].toString(), "Rendben") << "the service checked the STORNO hash";
}

TEST_F(SendTest, TheReportShowsNothingItselfAndAPendingTransactionIsNeverSubmittedAgain)
{
    // In automatic mode a report shows no dialog; the outcome carries the message instead.
    settings().automata_mod = true;
    service.password = "masik";
    invoice("2020-00012", 120000);
    const ReportOutcome refused = NavSend::report("2020-00012", "BSZ", ReportTrigger::Close);
    EXPECT_EQ(int(refused.kind), int(ReportOutcome::Kind::Reopened));
    EXPECT_TRUE(refused.message.contains("INVALID_SECURITY_USER")) << refused.message.toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();

    // A transaction the authority does not know: the failed status query says the invoice
    // stays with the authority and is asked about later; nothing is submitted.
    service.password = "Jelszo1234";
    // Sets a transaction id the service does not know, in the accepted state. The status query
    // fails, the state stays Befogadva and nothing is submitted again.
    db::Database::instance().exec("UPDATE nav_online_szamlak SET tranzakction_id = '499999', result_kod = 'Befogadva', "
                                  "allapot = 'befogadva'");
    const ReportOutcome o = NavSend::report("2020-00012", "BSZ", ReportTrigger::Status);
    EXPECT_EQ(int(o.kind), int(ReportOutcome::Kind::Accepted));
    EXPECT_EQ(o.state, "Befogadva") << "the state as it was";
    EXPECT_TRUE(o.message.contains("Ismeretlen tranzakció.")) << o.message.toStdString();
    EXPECT_EQ(count("manageInvoice"), 0) << "a pending transaction is not submitted again";
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SendTest, SubmissionReplyThatIsNotXmlRecordsNothing)
{
    invoice("2020-00013", 120000);
    closeOffline("2020-00013");
    TFnavonline_indy c;
    c.locateOrAppendRecord("2020-00013/BSZ");
    ASSERT_TRUE(c.exchangeToken().ok);
    // Switched to garbage replies only after the token exchange, so only the submission's reply is
    // unreadable.
    service.setMode(LocalNavService::Mode::Garbage);
    const TFnavonline_indy::Result r = c.submitCurrentRecord();
    EXPECT_FALSE(r.ok);
    // An unreadable reply stores no transaction id.
    EXPECT_EQ(record("2020-00013")["tranzakction_id"].toString(), "");
    EXPECT_TRUE(r.message.startsWith("Hibauzenet:A NAV válasza nem értelmezhető (nem XML)")) << r.message.toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "the window shows it";
}

TEST_F(SendTest, StatusQueryWithoutTransactionSendsNothing)
{
    invoice("2020-00010", 120000);
    // A record row with no transaction id: a status query has nothing to ask and sends no request.
    db::Database::instance().exec("INSERT INTO nav_online_szamlak (szamlaszam) VALUES ('2020-00010/BSZ')");
    const ReportOutcome s = NavSend::report("2020-00010", "BSZ", ReportTrigger::Status);
    EXPECT_EQ(int(s.kind), int(ReportOutcome::Kind::NotReported));
    EXPECT_EQ(s.state, "");
    EXPECT_TRUE(service.requests.isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // No record row at all also gives NotReported, with an empty message.
    const ReportOutcome none = NavSend::report("2020-00011", "BSZ", ReportTrigger::Status);
    EXPECT_EQ(int(none.kind), int(ReportOutcome::Kind::NotReported));
    EXPECT_TRUE(none.message.isEmpty()) << "the register says it was never handed over";
}

} // namespace
