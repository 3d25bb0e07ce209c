/*
 * Puts figures at the numberbounds limits into the products, customers and invoice registers, then
 * runs expectFigureColumns on the named figure columns of each grid. The fixture sets one
 * product's price to the price bound and widens two customer fields. addInvoices writes an open
 * invoice with lines at the bounds, plus a closed storno with negated amounts, into either the
 * forint or the currency tables. The invoice test makes one pass per table set, going through the
 * register, its pages, the item dialog and the storno dialog. It empties all four tables between
 * passes.
 */
#include "tests/invoicing/InvoiceFixture.h"
#include "GridCells.h"
#include "core/routines/NumberBounds.h"
#include "core/ui/Tfforaktar.h"
#include "core/ui/Tfugyfelek.h"
#include "invoicing/ui/Teladasok.h"
#include "invoicing/ui/Teladasok_deviza.h"
#include "invoicing/ui/Tfstornoimp.h"
#include "invoicing/ui/Tszamlaimp1.h"
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

// The register grids cut a long figure at the cell's edge, "8 260 104 942 …", which reads as a
// smaller number. Every figure column of the registers and of the invoice windows shows its
// figures whole, with their signs, or "###" where the column is too narrow, and whole again
// once it is widened; the text columns keep the style's elision.
namespace {

class GridFiguresTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        auto& d = db::Database::instance();
        // Product C0001's selling price is set to the price bound kPrice, so the product
        // register's price columns must hold it.
        d.exec(QStringLiteral("UPDATE cikktorzs SET ELADAR = ? WHERE KOD = 'C0001'"), {numberbounds::kPrice});
        d.exec(QStringLiteral("UPDATE ugyfelek SET ATUT_HAT = 365, KEDVEZMENY = '99' WHERE KOD = 'V0001'"));
    }

    // The invoice of 8 260 104 942 950,13, open, with a line at each bound, and a storno of an
    // earlier one at the same amounts.
    static void addInvoices(const QString& header, const QString& items)
    {
        auto& d = db::Database::instance();
        // The %1 placeholder takes the table name, so one statement serves both table sets; every
        // row is in IDR at rate 0.0215.
        const QString insert = QStringLiteral(
            "INSERT INTO %1 (KOD, DATUM, AVKOD, AVNEV1, FIZMOD, LEZARVA, STORNO, DEVIZAKOD, ARFOLYAM, SZAMLFT, AFA_ERTEK, "
            "MINDOSSZESEN, ALAP0, ALAP5, ALAP18, ALAP27, POTL_FT) "
            "VALUES (?, '2026-03-02', 'V0001', 'Kovács és Társa Kft.', 'Átutalás', ?, ?, 'IDR', 0.0215, ?, ?, ?, ?, ?, ?, ?, "
            "12)");
        // The -1 pass writes the closed storno, whose STORNO points at an earlier code, and the +1
        // pass writes the open invoice. The amounts fill SZAMLFT through ALAP27 in order: 6 504
        // 019 640 118,21 net plus 1 756 085 302 831,92 VAT gives 8 260 104 942 950,13.
        for (int sign : {-1, 1}) {
            const QVariantList amounts = {sign * 6504019640118.21,
                                          sign * 1756085302831.92,
                                          sign * 8260104942950.13,
                                          sign * 1e12,
                                          sign * 2e12,
                                          sign * 3e12,
                                          sign * 6504019640118.21};
            d.exec(insert.arg(header),
                   QVariantList{sign < 0 ? QStringLiteral("2026-00002") : QStringLiteral("2026-00003"),
                                sign < 0 ? QStringLiteral("L") : QString(),
                                sign < 0 ? QStringLiteral("2026-00001") : QString()}
                       + amounts);
        }
        const QString line = QStringLiteral("INSERT INTO %1 (KOD, CIKKSZAM, NEV, KESZLET, EGYSEGAR, AFA, MEGYSEG) VALUES "
                                            "('2026-00003', 'C0001', ?, ?, ?, 27, 'db')");
        // Both lines go on the open invoice: one at the negative quantity bound with a long name,
        // one at quantity 1 with the price bound.
        d.exec(line.arg(items), {QStringLiteral("Csavar M6 horganyzott, 50 mm, dobozban"), -numberbounds::kQuantity, 8.26});
        d.exec(line.arg(items), {QStringLiteral("Csavar M6"), 1, numberbounds::kPrice});
    }
};

TEST_F(GridFiguresTest, MendedFault_RegisterFiguresShowWholeOrAsMarksNeverCut)
{
    {
        SCOPED_TRACE("termékek");
        // Each register is built in its own scope under its own trace, so a failure names the
        // register.
        Tfforaktar w;
        w.show();
        expectFigureColumns(
            w.grid(),
            {QStringLiteral("AFA"), QStringLiteral("Nettó eladási ár ( Ft)"), QStringLiteral("Bruttó eladási ár (Ft)")});
    }
    {
        SCOPED_TRACE("ügyfelek");
        Tfugyfelek w;
        w.show();
        expectFigureColumns(w.grid(), {QStringLiteral("N"), QStringLiteral("K%")});
    }
}

TEST_F(GridFiguresTest, MendedFault_InvoiceRegisterAndInvoiceWindowFiguresShowWholeOrAsMarksNeverCut)
{
    const QStringList lines = {QStringLiteral("Ssz"),
                               QStringLiteral("AFA"),
                               QStringLiteral("Eladott.me."),
                               QStringLiteral("Eladási ár"),
                               QStringLiteral("Nettó értéke")};
    // The forint pass runs first; the tables are emptied at the end of each pass, so the currency
    // pass can reuse the same codes.
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "deviza" : "forint");
        addInvoices(foreign ? QStringLiteral("mszkifej_deviza") : QStringLiteral("mszkifej"),
                    foreign ? QStringLiteral("mktet_deviza") : QStringLiteral("mktet"));
        std::unique_ptr<Teladasok> w(foreign ? new Teladasok_deviza : new Teladasok);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // The open invoice is made current, so the item grid and the item dialog work on it.
        ASSERT_TRUE(w->Table1()->locate(QStringLiteral("KOD"), QStringLiteral("2026-00003")));
        const QStringList totals = {QStringLiteral("Bruttó érték"), QStringLiteral("ÁFA értéke")};
        expectFigureColumns(w->findChild<QTableView*>(QStringLiteral("DBGrid2")), totals + QStringList{QStringLiteral("P")});
        expectFigureColumns(
            w->itemGrid(),
            {QStringLiteral("Elad. me."), QStringLiteral("ÁFA%"), QStringLiteral("Egységár"), QStringLiteral("Értéke")});
        // Pages 1 and 2 are chosen in turn so their grids load, then page 0 is restored before the
        // dialogs open.
        auto* pages = w->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        pages->setCurrentIndex(1);
        expectFigureColumns(w->findChild<QTableView*>(QStringLiteral("DBGrid3")),
                            totals
                                + QStringList{QStringLiteral("Alap 0%"),
                                              QStringLiteral("Alap 5%"),
                                              QStringLiteral("Alap 18%"),
                                              QStringLiteral("Alap 27%")});
        pages->setCurrentIndex(2);
        expectFigureColumns(w->findChild<QTableView*>(QStringLiteral("DBGrid4")),
                            {QStringLiteral("Bruttó érték (Ft)"), QStringLiteral("Áfa Értéke (Ft)")});
        pages->setCurrentIndex(0);

        int shown = 0;
        w->itemDialogRunner = [&](Tszamlaimp1& d) {
            ++shown;
            d.show();
            // FormActivate is called directly before the columns are checked.
            d.FormActivate();
            expectFigureColumns(d.grid(), lines);
            d.close();
        };
        // Opens the item dialog on the current invoice, which is still open.
        w->findChild<QPushButton*>(QStringLiteral("BitBtn4"))->click();
        // The invoice is then closed, the register refreshed and the invoice located again, so the
        // storno starts from a closed invoice.
        db::Database::instance().exec(QStringLiteral("UPDATE %1 SET LEZARVA = 'L' WHERE KOD = '2026-00003'")
                                          .arg(foreign ? QStringLiteral("mszkifej_deviza") : QStringLiteral("mszkifej")));
        w->reg()->refresh();
        ASSERT_TRUE(w->Table1()->locate(QStringLiteral("KOD"), QStringLiteral("2026-00003")));
        w->stornoDialogRunner = [&](Tfstornoimp& d) {
            ++shown;
            d.show();
            expectFigureColumns(d.grid(), lines);
            d.findChild<QPushButton*>(QStringLiteral("BitBtn_megse"))->click();
        };
        w->findChild<QPushButton*>(QStringLiteral("BitBtn_stronozas_uj"))->click();
        // Two runs are expected: the item dialog and the storno dialog.
        EXPECT_EQ(shown, 2) << dialogs.shown.join(u'|').toStdString();
        // The register is destroyed before its tables are emptied.
        w.reset();
        for (const char* table : {"mszkifej", "mktet", "mszkifej_deviza", "mktet_deviza"})
            db::Database::instance().exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
    }
}

} // namespace
