// Pictures of the register and the item dialog with a real invoice, for review.
// Runs only when VARNOLT_SCREENSHOT_DIR names a folder (under Xvfb: QT_QPA_PLATFORM=xcb).
#include "tests/invoicing/InvoiceFixture.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/ItemEntry.h"
#include "invoicing/ui/Teladasok.h"
#include "invoicing/ui/Tszamlaimp1.h"
#include "invoicing/ui/Tfstornoimp.h"
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>

// The folder comes from the environment; when it is empty the test is skipped, so ordinary runs
// write no pictures and need no display.
TEST_F(InvoiceTest, Screenshots)
{
    const QString out = qEnvironmentVariable("VARNOLT_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "VARNOLT_SCREENSHOT_DIR is not set";
    // mkpath creates the folder and any missing parents, and does nothing when it already exists,
    // so repeated runs overwrite the same files.
    QDir().mkpath(out);
    // The owner fields are filled before any window is built, so every picture shows a complete
    // seller block.
    settings().tulajdonos = QStringLiteral("Varga és Fia Kereskedelmi Bt.");
    settings().cim = QStringLiteral("Kossuth Lajos utca 12.");
    settings().irszam = QStringLiteral("6000 Kecskemét");
    settings().adoszam = QStringLiteral("21456789-2-03");
    settings().bank = QStringLiteral("11732002-20512345-00000000");
    settings().eubank = QStringLiteral("HU42 1173 2002 2051 2345 0000 0000");
    // Buyer V0001 gets its EU tax number, category and tax-number check fields straight in the
    // database, so the cached customer dataset is refreshed afterwards to see them.
    db::Database::instance().exec(
        QStringLiteral("UPDATE ugyfelek SET euadoszam = 'HU12345678', nav_kategoria = 'BK', adoszama_ervenyes = 1, "
                       "ut_adoszam_ell_datuma = '2026-03-01' WHERE KOD = 'V0001'"));
    adat->tugyfelek->refresh();
    // Two extra products give the larger invoice one line at rate 27 and one at rate 0, next to
    // the fixture's products C0001 and C0002.
    addProduct(QStringLiteral("C0003"), QStringLiteral("Szerelési munkadíj"), QStringLiteral("27"), 8500, {});
    addProduct(QStringLiteral("C0004"), QStringLiteral("Alapellátás (ÁFA mentes)"), QStringLiteral("0"), 1200, {});
    adat->tcikktorzs->refresh();

    // Each call builds one complete invoice: the register begins a new header, and ItemEntry loads
    // and is activated on the customers. The buyer is located and chosen, the header fields are
    // set, and for each pair the product is located and applied to row i before that row's
    // quantity is written. finish() stores the items and finishEdit() posts the header, in that
    // order.
    auto makeInvoice = [](const QString& buyer, const QString& fizmod, QList<QPair<QString, double>> lines) {
        InvoiceRegister reg;
        reg.open();
        EXPECT_TRUE(reg.beginNew());
        ItemEntry e(reg.Table1, reg.szerkesztesi_mod);
        e.load();
        e.activate(*adat->tugyfelek);
        adat->tugyfelek->locate(QStringLiteral("kod"), buyer);
        e.chooseBuyer(adat->tugyfelek->currentRecord());
        reg.Table1->setValue(QStringLiteral("FIZMOD"), fizmod);
        reg.Table1->setValue(QStringLiteral("MEGJEGYZES"), QStringLiteral("Szállítás a megrendelés szerint."));
        reg.Table1->setValue(QStringLiteral("bank"), settings().bank);
        for (int i = 0; i < lines.size(); ++i) {
            adat->tcikktorzs->locate(QStringLiteral("kod"), lines[i].first);
            e.applyProduct(i, *adat->tcikktorzs);
            e.rows[i].KESZLET = lines[i].second;
        }
        EXPECT_TRUE(e.finish());
        e.close();
        EXPECT_TRUE(reg.finishEdit());
    };
    // The cash invoice for V0002 is made first, so the four-line transfer invoice for V0001, with
    // its fractional quantity 2.5, is the last one in the register.
    makeInvoice(QStringLiteral("V0002"), QStringLiteral("Készpénz"), {{QStringLiteral("C0002"), 1}});
    makeInvoice(QStringLiteral("V0001"),
                QStringLiteral("Átutalás"),
                {{QStringLiteral("C0001"), 40},
                 {QStringLiteral("C0002"), 3},
                 {QStringLiteral("C0003"), 2.5},
                 {QStringLiteral("C0004"), 1}});

    Teladasok w;
    w.resize(1180, 720);
    w.show();
    // qWait lets the event loop lay out and paint the window before grab() copies it; without it
    // the picture can be blank or half drawn.
    QTest::qWait(300);
    EXPECT_TRUE(w.grab().save(out + QStringLiteral("/Teladasok.png")));
    auto* pages = w.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    // Pages 1 and 2 are the other two tabs; page 0 is restored afterwards so the next button acts
    // on the invoice list.
    pages->setCurrentIndex(1);
    QTest::qWait(100);
    EXPECT_TRUE(w.grab().save(out + QStringLiteral("/Teladasok_penzugy.png")));
    pages->setCurrentIndex(2);
    QTest::qWait(100);
    EXPECT_TRUE(w.grab().save(out + QStringLiteral("/Teladasok_adohatosag.png")));
    pages->setCurrentIndex(0);

    // The runner takes the item dialog the register builds, pictures it and leaves through
    // BitBtn2Click, so nothing is saved.
    w.itemDialogRunner = [&](Tszamlaimp1& d) {
        d.resize(1240, 760);
        d.show();
        QTest::qWait(300);
        EXPECT_TRUE(d.grab().save(out + QStringLiteral("/Tszamlaimp1.png")));
        d.BitBtn2Click();
    };
    w.BitBtn4Click();

    // The storno dialog over the closed second invoice.
    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET LEZARVA = 'L', RENDMOD = 'MR-2026/114'"));
    // The UPDATE has no WHERE, so both headers become closed; the refresh lets the register see
    // this before the storno dialog opens over its current invoice.
    w.reg()->refresh();
    w.stornoDialogRunner = [&](Tfstornoimp& d) {
        d.show();
        QTest::qWait(300);
        EXPECT_TRUE(d.grab().save(out + QStringLiteral("/Tfstornoimp.png")));
        // BitBtn_megseClick cancels the dialog, so no storno is written.
        d.BitBtn_megseClick();
    };
    w.BitBtn_stronozas_ujClick();
}
