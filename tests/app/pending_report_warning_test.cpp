#include "NavServiceFixture.h"
#include "app/Tfomenu.h"
#include "core/db/Dataset.h"
#include "core/settings/Settings.h"
#include "invoicing/InvoiceClosing.h"
#include "invoicing/ui/Teladasok.h"
#include "reporting/NavSend.h"
#include <QPushButton>

namespace {

// The main window's pending-report warning over invoices closed through the register against
// the local authority service.
class PendingReportWarningTest : public NavServiceTest {
protected:
    PendingReportWarningTest() : NavServiceTest(500) {}
    void SetUp() override
    {
        NavServiceTest::SetUp();
        for (const char* kod : {"2020-00001", "2020-00002", "2020-00003"})
            addInvoice(kod,
                       {{"Gép", 3, "Darab", 200000, 27}},
                       {{"DATUM", "2020-06-15"}, {"TELJ_DAT", "2020-06-15"}, {"FIZ_HAT", "2020-06-20"}});
        InvoiceClosing::install(
            {[](const QString& kod, const QString& kind, ReportTrigger t) { return NavSend::report(kod, kind, t); }, {}},
            &NavSend::Nav_szamla_status);
    }
    void TearDown() override
    {
        InvoiceClosing::install({}, {});
        NavServiceTest::TearDown();
    }
    // "Bizonylat lezárása" on the invoice, in the register as the user opens it.
    void close(const QString& kod)
    {
        Teladasok w;
        ASSERT_TRUE(w.Table1()->locate("KOD", kod));
        w.findChild<QPushButton*>("BitBtn9")->click();
    }
    // The warnings the main window shows when the scheduler resumes after a window and when
    // the main window is activated.
    QStringList warnings(Tfomenu& menu)
    {
        dialogs.shown.clear();
        menu.utemezo_start();
        menu.FormActivate();
        return dialogs.shown;
    }
};

TEST_F(PendingReportWarningTest, MendedFault_AnOpenInvoiceWhoseReportFailedIsCountedAndNamedWithWhatToDo)
{
    service.password = "masik";
    close("2020-00001"); // refused token: open, "Hibás"
    close("2020-00003");
    service.password = "Jelszo1234";
    settings().internet_kikapcsolva = true;
    close("2020-00002"); // closed, left to the scheduler
    settings().internet_kikapcsolva = false;
    ASSERT_EQ(header("2020-00001", "LEZARVA") + header("2020-00001", "nav_status"), "Hibás");
    ASSERT_EQ(header("2020-00002", "LEZARVA") + header("2020-00002", "nav_status"), "LNyomtatható");

    Tfomenu menu;
    const QString counted = "A program talált olyan nagy értékű számlát (%1 Db.)\rmelynek beküldése kötelező az "
                            "adóhatóság számára, és még nem fejeződött be.";
    const QString scheduler = "\r\rIndítsa el a feladatütemező pontot és biztosítson időt hogy az automata\rmodul "
                              "befejezhesse a beküldést.";
    const QString named = "\r\rEzeket a számlákat az ütemező nem küldi be, mert a beküldésük nem sikerült, és nyitva "
                          "maradtak. Javítsa ki őket, ha kell, és zárja le újra a számlák ablakában (\u201EBizonylat "
                          "lezárása\u201D):\r";
    const QString all = counted.arg(3) + scheduler + named + "2020-00001\r2020-00003";
    EXPECT_EQ(warnings(menu), (QStringList{all, all}));

    // The user does what the box says for one of them; the scheduler's advice stays.
    close("2020-00001");
    ASSERT_EQ(header("2020-00001", "nav_status"), "Beküldve,OK") << dialogs.shown.join("|").toStdString();
    const QString two = counted.arg(2) + scheduler + named + "2020-00003";
    EXPECT_EQ(warnings(menu), (QStringList{two, two}));

    // Only invoices the user must carry on: the scheduler is not sent for.
    db::Database::instance().exec("DELETE FROM nav_online_szamlak WHERE szamlaszam = '2020-00002/BSZ'");
    const QString one = counted.arg(1) + named + "2020-00003";
    EXPECT_EQ(warnings(menu), (QStringList{one, one}));
}

// A closed invoice whose voluntary report failed is named with the voluntary report, the
// way it can be sent again; a long list names the first ten.
TEST_F(PendingReportWarningTest, TheWarningSaysHowEachInvoiceCanBeCarriedOn)
{
    NavSend::PendingReports p;
    p.count = 13;
    for (int i = 1; i <= 12; ++i)
        p.forUser << NavSend::PendingReports::ForUser{QString("2020-%1").arg(i, 5, 10, QChar('0')), i == 2, false};
    p.forUser << NavSend::PendingReports::ForUser{"2020-00099", false, true};
    const QString text = NavSend::pendingWarning(p);
    EXPECT_TRUE(text.contains("\r2020-00001\r2020-00002 (devizás számla)\r2020-00003\r")) << text.toStdString();
    EXPECT_TRUE(text.contains("\r2020-00010\rés még 2 számla")) << text.toStdString();
    EXPECT_FALSE(text.contains("2020-00011"));
    EXPECT_TRUE(text.endsWith("Ezeket a lezárt számlákat az ütemező nem küldi be, mert az önkéntes beküldésük nem "
                              "sikerült. Küldje be újra őket a számlák ablakában (önkéntes beküldés):\r2020-00099"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("feladatütemező pontot")) << "every counted invoice waits for its user";
}

} // namespace
