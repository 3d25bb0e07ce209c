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
        clock.set(QDateTime(QDate(2020, 7, 1), QTime(9, 5, 3)));
        header = std::make_unique<db::Dataset>("mszkifej");
        header->setOrder({"id"});
    }
    void TearDown() override
    {
        header.reset();
        InvoiceTest::TearDown();
    }

    // An invoice of the date, VAT, state and closing mark, made current.
    void invoice(const QDate& datum, double vat, const QString& lezarva = {}, const QString& status = {},
                 const QString& avkod = "V0002")
    {
        db::Database::instance().exec("INSERT INTO mszkifej (KOD, DATUM, AFA_ERTEK, AVKOD, LEZARVA, nav_status, "
                                      "siker_bek, TELJESITVE, FIZMOD) VALUES ('2020-00001', ?, ?, ?, ?, ?, ?, "
                                      "'2020-07-05', 'Készpénz')",
                                      {db::toStorage(datum), vat, avkod, lezarva, status,
                                       status == "Beküldve,OK" ? "2020.06.01 10:00:00" : ""});
        header->open();
        header->first();
    }
    void sendRecord(const QString& state, const QString& message = {})
    {
        db::Database::instance().exec("INSERT INTO nav_online_szamlak (szamlaszam, result_kod, result_message) "
                                      "VALUES ('2020-00001/BSZ', ?, ?)", {state, message});
    }
    QString col(const QString& c)
    {
        return db::Database::instance().scalar("SELECT \"" + c + "\" FROM mszkifej WHERE KOD = '2020-00001'").toString();
    }
    QString recordState()
    {
        return db::Database::instance().scalar("SELECT result_kod FROM nav_online_szamlak").toString();
    }
    // A reporting whose send ends in `outcome` and whose status query comes to `status`.
    InvoiceClosing::Reporting answering(const ReportOutcome& outcome, const StatusOutcome& status = {})
    {
        return {[this, outcome](const QString& kod, const QString& kind) {
                    sends << kod + "/" + kind;
                    return outcome;
                },
                [status](const QString&) { return status; }};
    }
    // "Hibás": the authority did not take the invoice; any other state: it accepted the submission.
    InvoiceClosing::Reporting answering(const QString& answer)
    {
        return answering(ReportOutcome{answer, answer != "Hibás", false, false});
    }
    InvoiceClosing::Reporting statusReads(const QString& state)
    {
        return answering(ReportOutcome{}, StatusOutcome{StatusOutcome::Kind::Read, state, "Az adóhatóság üzenete"});
    }

    std::unique_ptr<db::Dataset> header;
    QStringList sends;
};

TEST_F(ClosingTest, ClosingAnswersTable)
{
    struct Case { ReportOutcome answer; QString lezarva; QString status; bool success; QStringList shown; };
    const QString done = "Az azonnali elektronikus beküldés befejeződött.";
    const QList<Case> cases{
        {{"Rendben", true}, "L", "Beküldve,OK", true, {done}},
        {{"Befogadva", true}, "L", "Nyomtatható", false, {done}},
        {{"Feldolgozás alatt", true}, "L", "Nyomtatható", false, {done}},
        {{"Hibás", false}, "", "Hibás", false, {"Hibás"}},
        // The send showed the cause already: one failure, one message.
        {{"Hibás", false, false, true}, "", "Hibás", false, {}},
        // A final refusal keeps the invoice open for correction.
        {{"Elutasítva", true}, "", "Elutasítva", false, {"Elutasítva\r\rA NAV üzenete"}},
        {{"Hiba!", true}, "", "Hiba!", false, {"Hiba!\r\rA NAV üzenete"}},
        // Accepted, status not known (the query failed): closed while the report is pending.
        {{"", true}, "L", "Nyomtatható", false, {done}},
        // Sent without a readable answer: closed until the authority is asked; the send told why.
        {{"", false, true, true}, "L", "Nyomtatható", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.state.toStdString() + (c.answer.unknown ? " unknown" : ""));
        db::Database::instance().exec("DELETE FROM mszkifej");
        db::Database::instance().exec("DELETE FROM nav_online_szamlak");
        header->close();
        invoice(QDate(2020, 6, 1), 100000);
        sendRecord(c.answer.state, "A NAV üzenete");
        dialogs.shown.clear();
        InvoiceClosing::closeInvoice(*header, answering(c.answer));
        EXPECT_EQ(col("LEZARVA"), c.lezarva);
        EXPECT_EQ(col("nav_status"), c.status);
        EXPECT_EQ(col("siker_bek"), c.success ? "2020.07.01 09:05:03" : "");
        EXPECT_EQ(col("lezar_dat"), c.lezarva.isEmpty() ? "" : "2020.07.01 09:05:03");
        EXPECT_EQ(dialogs.shown, c.shown);
    }
}

TEST_F(ClosingTest, ClosingWithoutReportOrWhenClosedOrAnsweredNo)
{
    invoice(QDate(2020, 6, 1), 99999);
    dialogs.answers = {false};
    InvoiceClosing::closeInvoice(*header, answering("Rendben"));
    EXPECT_EQ(col("LEZARVA"), "");
    InvoiceClosing::closeInvoice(*header, answering("Rendben"));
    EXPECT_TRUE(sends.isEmpty()) << "under the threshold, no tax number, 2020: no report";
    EXPECT_EQ(col("LEZARVA"), "L");
    EXPECT_EQ(col("lezar_dat"), "2020.07.01 09:05:03");
    InvoiceClosing::closeInvoice(*header, answering("Rendben"));
    EXPECT_EQ(dialogs.asked.size(), 2) << "a closed invoice is left alone without a question";
}

TEST_F(ClosingTest, VoluntaryReportRefusals)
{
    struct Case { QDate datum; QString status; QString shown; };
    const QList<Case> cases{
        {QDate(2018, 7, 1), "", "A számla kelte kisebb mint az online kötelezettség kezdő dátuma (2018.07.01)"},
        {QDate(2018, 7, 1), "Beküldve,OK",
         "A számla kelte kisebb mint az online kötelezettség kezdő dátuma (2018.07.01)\rEz az számla már korábban "
         "beküldésre került.2020.06.01 10:00:00"},
        {QDate(2020, 6, 1), "Beküldve,OK", "\rEz az számla már korábban beküldésre került.2020.06.01 10:00:00"},
    };
    for (const Case& c : cases) {
        db::Database::instance().exec("DELETE FROM mszkifej");
        header->close();
        invoice(c.datum, 10, "", c.status);
        dialogs.shown.clear();
        InvoiceClosing::reportVoluntarily(*header, answering("Rendben"));
        EXPECT_EQ(dialogs.shown, QStringList{c.shown});
    }
    EXPECT_TRUE(sends.isEmpty());
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(ClosingTest, VoluntaryReportOfMarkedInvoiceGoesAndRendbenCloses)
{
    invoice(QDate(2018, 7, 2), 10, "", "Beküldve,OK (mfr)");
    InvoiceClosing::reportVoluntarily(*header, answering("Rendben"));
    EXPECT_EQ(dialogs.asked, QStringList{"\rValóban akarja továbbítani az adóhatóság felé ?"});
    EXPECT_EQ(sends, QStringList{"2020-00001/BSZ"});
    EXPECT_EQ(col("LEZARVA"), "L");
    EXPECT_EQ(col("nav_status"), "Beküldve,OK");
    EXPECT_EQ(col("siker_bek"), "2020.07.01 09:05:03");
    EXPECT_EQ(dialogs.shown, QStringList{"Az elektronikus beküldés befejeződött."});
    EXPECT_FALSE(settings().nav_szemafor);
}

TEST_F(ClosingTest, MendedFault_VoluntaryReportCountsOnlyRendbenAsReported)
{
    struct Case { QString answer; QString status; QString sikerBek; };
    const QList<Case> cases{
        {"Rendben", "Beküldve,OK", "2020.07.01 09:05:03"},
        {"Befogadva", "Nyomtatható", ""},
        {"Feldolgozás alatt", "Nyomtatható", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        db::Database::instance().exec("DELETE FROM mszkifej");
        header->close();
        invoice(QDate(2020, 6, 1), 10);
        dialogs.shown.clear();
        InvoiceClosing::reportVoluntarily(*header, answering(c.answer));
        EXPECT_EQ(col("LEZARVA"), "L");
        EXPECT_EQ(col("nav_status"), c.status);
        EXPECT_EQ(col("siker_bek"), c.sikerBek);
        EXPECT_EQ(col("lezar_dat"), "2020.07.01 09:05:03");
        EXPECT_EQ(dialogs.shown, QStringList{"Az elektronikus beküldés befejeződött."});
    }
}

TEST_F(ClosingTest, VoluntaryReportFailureDoesNotReopenClosedInvoice)
{
    for (const QString& answer : {QStringLiteral("Hibás"), QStringLiteral("Elutasítva")}) {
        db::Database::instance().exec("DELETE FROM mszkifej");
        header->close();
        invoice(QDate(2020, 6, 1), 10, "L", "Nyomtatható");
        InvoiceClosing::reportVoluntarily(*header, answering(answer));
        EXPECT_EQ(col("LEZARVA"), "L") << answer.toStdString();
        EXPECT_EQ(col("nav_status"), answer);
        EXPECT_EQ(col("siker_bek"), "");
        EXPECT_FALSE(dialogs.shown.contains("Az elektronikus beküldés befejeződött."));
    }
    // An open invoice stays open.
    db::Database::instance().exec("DELETE FROM mszkifej");
    header->close();
    invoice(QDate(2020, 6, 1), 10);
    InvoiceClosing::reportVoluntarily(*header, answering("Hibás"));
    EXPECT_EQ(col("LEZARVA"), "");
    EXPECT_EQ(col("nav_status"), "Hibás");
    EXPECT_FALSE(settings().nav_szemafor);
}

TEST_F(ClosingTest, StatusQueryAnswers)
{
    // A closed invoice whose report is pending ("Nyomtatható").
    struct Case { QString state; QString status; QString lezarva; QStringList shown; };
    const QList<Case> cases{
        {"Feldolgozás alatt", "Nyomtatható", "L", {}},
        {"", "Nyomtatható", "L", {}},
        {"Rendben (mfr)", "Nyomtatható", "L", {}},
        {"Befogadva", "Befogadva", "L", {"Befogadva\r\rAz adóhatóság üzenete"}},
        // Only a final refusal reopens the invoice for correction and a new submission.
        {"Hiba!", "Hiba!", "", {"Hiba!\r\rAz adóhatóság üzenete"}},
        {"Elutasítva", "Elutasítva", "", {"Elutasítva\r\rAz adóhatóság üzenete"}},
        {"Rendben", "Beküldve,OK", "L", {"Az elektronikus beküldés rendben befejeződött."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state.toStdString());
        db::Database::instance().exec("DELETE FROM mszkifej");
        header->close();
        invoice(QDate(2020, 6, 1), 10, "L", "Nyomtatható");
        dialogs.shown.clear();
        InvoiceClosing::queryReportStatus(*header, statusReads(c.state));
        EXPECT_EQ(col("nav_status"), c.status);
        EXPECT_EQ(col("LEZARVA"), c.lezarva);
        EXPECT_EQ(dialogs.shown, c.shown);
    }
    InvoiceClosing::queryReportStatus(*header, answering(ReportOutcome{}, StatusOutcome{}));
    EXPECT_EQ(dialogs.shown.last(), "A számla nem szerepel az online beküldöttek között.");
}

TEST_F(ClosingTest, MendedFault_FailedStatusQueryLeavesTheHeaderAsItWas)
{
    invoice(QDate(2020, 6, 1), 150000, "L", "Nyomtatható");
    InvoiceClosing::queryReportStatus(*header, answering(ReportOutcome{}, StatusOutcome{StatusOutcome::Kind::Failed}));
    EXPECT_EQ(col("LEZARVA"), "L");
    EXPECT_EQ(col("nav_status"), "Nyomtatható");
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "the query showed its own message";

    // A submission of unknown outcome that the authority does not hold: open for correction.
    InvoiceClosing::queryReportStatus(
        *header, answering(ReportOutcome{}, StatusOutcome{StatusOutcome::Kind::NotHeld, {}, "nincs meg"}));
    EXPECT_EQ(col("LEZARVA"), "");
    EXPECT_EQ(col("nav_status"), "Hibás");
    EXPECT_EQ(dialogs.shown, QStringList{"nincs meg"});
}

TEST_F(ClosingTest, ManualMark)
{
    invoice(QDate(2020, 6, 1), 10, "", "Hibás");
    InvoiceClosing::markReportedByHand(*header);
    EXPECT_EQ(col("nav_status"), "Hibás") << "no send record: nothing happens";
    EXPECT_TRUE(dialogs.shown.isEmpty());

    sendRecord("Hiba!");
    InvoiceClosing::markReportedByHand(*header);
    EXPECT_EQ(col("nav_status"), "Beküldve,OK (mfr)");
    EXPECT_EQ(col("LEZARVA"), "");
    EXPECT_EQ(col("siker_bek"), "");
    EXPECT_EQ(recordState(), "Rendben (mfr)");

    InvoiceClosing::markReportedByHand(*header);
    EXPECT_EQ(dialogs.shown, QStringList{"Ez a számla eletronikus beküldése már korábban rendben megtörtént."});
}

TEST_F(ClosingTest, ClearingThePaymentDate)
{
    invoice(QDate(2020, 6, 1), 10);
    db::Database::instance().exec("UPDATE mszkifej SET STELJESITVE = '2020.07.05', CTELJESITVE = 'F'");
    header->refresh();
    header->first();
    InvoiceClosing::clearPaymentDate(*header);
    EXPECT_TRUE(db::Database::instance().scalar("SELECT TELJESITVE FROM mszkifej").isNull());
    EXPECT_EQ(col("STELJESITVE"), "2020.07.05");
    EXPECT_EQ(col("CTELJESITVE"), "F") << "a cash invoice still shows as paid";
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

} // namespace

TEST_F(ClosingTest, WhatIsMissingForAnyReportIsSaidOnceBeforeAnythingIsAsked)
{
    InvoiceClosing::Reporting r = answering("Rendben");
    int consulted = 0;
    r.notReady = [&consulted] {
        ++consulted;
        return QStringLiteral("Nincs technikai felhasználó.");
    };
    invoice(QDate(2020, 6, 1), 200000);
    InvoiceClosing::closeInvoice(*header, r);
    InvoiceClosing::reportVoluntarily(*header, r);
    EXPECT_EQ(dialogs.shown, QStringList({"Nincs technikai felhasználó.", "Nincs technikai felhasználó."}));
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_TRUE(sends.isEmpty());
    EXPECT_EQ(col("LEZARVA"), "");
    EXPECT_EQ(col("nav_status"), "");
    EXPECT_EQ(col("lezar_dat"), "");

    // An invoice that need not be reported closes all the same.
    db::Database::instance().exec("DELETE FROM mszkifej");
    header->close();
    invoice(QDate(2020, 6, 1), 99999);
    consulted = 0;
    InvoiceClosing::closeInvoice(*header, r);
    EXPECT_EQ(consulted, 0);
    EXPECT_EQ(col("LEZARVA"), "L");
}
