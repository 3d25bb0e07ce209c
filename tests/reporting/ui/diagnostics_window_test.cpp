/*
 * Tests the diagnostics window TFnavonline_indy_window against the local service, with a 3000 ms
 * HTTP timeout. The window lists nav_online_szamlak rows in DBGrid2, runs token exchange, status,
 * taxpayer and manageInvoice on the selected row, and shows request and reply texts on its pages.
 * Messages it would show are collected in dialogs.shown, so tests count and read them. Rows are
 * inserted before the window is built, since the grid is filled when the window is created.
 */
#include "GridCells.h"
#include "LocalNavService.h"
#include "NavFixture.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "reporting/HttpTransport.h"
#include "reporting/TFnavonline_indy.h"
#include "reporting/ui/TFnavonline_indy_window.h"
#include "ui_TFnavonline_indy.h"
#include <QDir>
#include <QTest>
#include <gmock/gmock.h>

using ::testing::HasSubstr;

// "Online diagnosztika" against the local authority service.
class DiagnosticsWindow : public NavTest {
protected:
    // The same order as the token tests: base fixture, then service, then a shortened timeout that
    // TearDown puts back to 60000 ms.
    void SetUp() override
    {
        NavTest::SetUp();
        ASSERT_TRUE(service.start()) << "the local service needs openssl and a free port";
        HttpTransport::setDefaultTimeoutMs(3000);
    }
    void TearDown() override
    {
        HttpTransport::setDefaultTimeoutMs(60000);
        NavTest::TearDown();
    }
    LocalNavService service;
};

// With no rows, the processing-log page (index 6, the last) is current, and the token and status
// buttons are disabled.
TEST_F(DiagnosticsWindow, EmptyRecordsOpenOnAnEmptyGridWithThePagesInOrder)
{
    TFnavonline_indy_window w;
    auto* f = w.form();
    QStringList pages;
    for (int i = 0; i < f->PageControl1->count(); ++i)
        pages << f->PageControl1->tabText(i);
    EXPECT_EQ(pages,
              QStringList({"TokenExchange",
                           "Handshake",
                           "Számla xml",
                           "ManageInvoice_reply",
                           "Futásidejű információk",
                           "Transaction result",
                           "Feldolgozási napló"}));
    EXPECT_EQ(f->PageControl1->currentIndex(), 6);
    EXPECT_EQ(f->DBGrid2->model()->rowCount(), 0);
    EXPECT_FALSE(f->PngBitBtn_tokenexchange->isEnabled());
    EXPECT_FALSE(f->BitBtn_QueryInvoiceStatus->isEnabled());
    // Calling the handler directly gets past the disabled button, so it tests the handler's own
    // check that a row is selected: one message, and no request sent.
    w.PngBitBtn_tokenexchangeClick();
    EXPECT_EQ(dialogs.shown, QStringList{"Nincs kiválasztott beküldési rekord."});
    EXPECT_TRUE(service.requests.isEmpty());
}

// Of two rows the newest, at grid row 1, is selected on open. The test moves to row 0 before
// clicking.
TEST_F(DiagnosticsWindow, OperationsRunOnTheSelectedRecordAndShowTheirTexts)
{
    db::Database::instance().exec("INSERT INTO nav_online_szamlak (szamlaszam) VALUES ('2020-00001/BSZ'), ('2020-00002/BSZ')");
    TFnavonline_indy_window w;
    auto* f = w.form();
    ASSERT_EQ(f->DBGrid2->model()->rowCount(), 2);
    EXPECT_EQ(f->DBGrid2->currentIndex().row(), 1) << "the newest record is selected";
    f->DBGrid2->setCurrentIndex(f->DBGrid2->model()->index(0, 0));
    f->PngBitBtn_tokenexchange->click();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    ASSERT_EQ(service.requests.size(), 1);
    EXPECT_THAT(f->m_tokenexchange->toPlainText().toStdString(), HasSubstr("<requestId>"));
    // The shown request text contains the request id but never the sign key.
    EXPECT_THAT(f->m_tokenexchange->toPlainText().toStdString(), ::testing::Not(HasSubstr(kSignKey)));
    EXPECT_FALSE(f->DBEdit_tokenexchange->text().isEmpty());
    EXPECT_EQ(db::Database::instance()
                  .scalar("SELECT tokenexchange FROM nav_online_szamlak WHERE szamlaszam = "
                          "'2020-00001/BSZ'")
                  .toString(),
              f->DBEdit_tokenexchange->text());
    // After the row is updated with the token, the grid keeps the user's row instead of jumping
    // back to the newest.
    EXPECT_EQ(f->DBGrid2->currentIndex().row(), 0) << "the selection stays";

    // A record without a transaction asks nothing.
    f->BitBtn_QueryInvoiceStatus->click();
    EXPECT_EQ(service.requests.size(), 1);
}

// The VAT of an invoice at the bounds shows whole, or "###" while its column is too narrow.
TEST_F(DiagnosticsWindow, MendedFault_TheVatFigureShowsWholeOrAsMarksNeverCut)
{
    // One value far into the negative billions and one small value, so both the widest and a
    // narrow figure are laid out in the VAT column.
    db::Database::instance().exec("INSERT INTO nav_online_szamlak (szamlaszam, afa_ertek_ft) VALUES "
                                  "('2026-00002/BSZ', -1756085302831.92), ('2026-00003/BSZ', 27)");
    TFnavonline_indy_window w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    expectFigureColumns(w.form()->DBGrid2, {QStringLiteral("ÁFA érték (Ft)")});
}

// The service knows the developer's tax number, so the query yields one message holding the
// validity text and the stored name. The last request the service saw is queryTaxpayer.
TEST_F(DiagnosticsWindow, TaxpayerQueryOfTheDevelopersNumber)
{
    service.taxpayers.insert("10000001", "Minta Fejlesztő Bt.");
    TFnavonline_indy_window w;
    w.form()->BitBtn_vevoadoszam_ell->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_THAT(dialogs.shown[0].toStdString(), HasSubstr("Az adószám érvényes."));
    EXPECT_THAT(dialogs.shown[0].toStdString(), HasSubstr("Minta Fejlesztő Bt."));
    EXPECT_EQ(service.requests.last().operation, "queryTaxpayer");
}

TEST_F(DiagnosticsWindow, Screenshot)
{
    // Runs only when the variable names an output folder. The 200 ms wait lets the window paint
    // before it is grabbed.
    const QString out = qEnvironmentVariable("VARNOLT_SHOTS_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "VARNOLT_SHOTS_DIR is not set";
    db::Database::instance().exec("INSERT INTO nav_online_szamlak (szamlaszam) VALUES ('2020-00001/BSZ')");
    TFnavonline_indy_window w;
    w.form()->PngBitBtn_tokenexchange->click();
    w.show();
    QTest::qWait(200);
    EXPECT_TRUE(w.grab().save(QDir(out).filePath("TFnavonline_indy.png")));
}

// "ManageInvoice" on a record the authority holds (done, accepted, or of unknown outcome)
// sends nothing, says why in one box and leaves the record's transaction as it was.
TEST_F(DiagnosticsWindow, MendedFault_ManageInvoiceOfAReportedInvoiceIsRefusedNamingItsState)
{
    // Each case rebuilds the table with one row in a given state, with or without a transaction
    // id. dialogs.shown is cleared after the window is built, so only the click's message is
    // counted. The transaction id must read back unchanged, and after all cases no manageInvoice
    // request has reached the service.
    struct Case {
        const char* state;
        const char* transaction;
        const char* says;
    };
    const Case cases[] = {
        {"kész", "400000000000001", "rendben beküldve"},
        {"befogadva", "400000000000002", "a NAV befogadta"},
        {"elküldve", "", "ellenőrzés alatt"},
        {"", "", "nincs lezárva"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        db::Database::instance().exec("DELETE FROM nav_online_szamlak");
        db::Database::instance().exec(
            "INSERT INTO nav_online_szamlak (szamlaszam, szamla_valid, tranzakction_id, result_kod, allapot) "
            "VALUES ('2020-00001/BSZ', 'Valid', ?, 'Rendben', ?)",
            {QString::fromLatin1(c.transaction), QString::fromUtf8(c.state)});
        TFnavonline_indy_window w;
        dialogs.shown.clear();
        w.form()->BitBtn_manageInvoice->click();
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join("|").toStdString();
        EXPECT_THAT(dialogs.shown[0].toStdString(), HasSubstr(c.says));
        EXPECT_EQ(db::Database::instance().scalar("SELECT tranzakction_id FROM nav_online_szamlak").toString(),
                  QString::fromLatin1(c.transaction));
    }
    for (const auto& r : service.requests)
        EXPECT_NE(r.operation, "manageInvoice");
}
