/*
 * Drives the currency invoice register Teladasok_deviza and the item, storno and product-picker
 * dialogs it opens, against a database seeded with one closed EUR invoice at rate 385.5. Most
 * tests replace the register's itemDialogRunner or stornoDialogRunner with a lambda. Clicking the
 * register's button then hands the built dialog to that lambda, which works the dialog and ends it
 * with a button or its click handler. Afterwards the test reads the saved rows back with scalar
 * queries or row counts. A forint register Teladasok is built alongside wherever the two windows
 * must differ or match.
 */
#include "tests/invoicing/InvoiceFixture.h"
#include "core/models/DatasetModel.h"
#include "invoicing/WorkItemsModel.h"
#include "invoicing/ui/Teladasok_deviza.h"
#include "invoicing/ui/Tfstornoimp.h"
#include "invoicing/ui/Tszamlaimp1_deviza.h"
#include "LayoutChecks.h"
#include "core/ui/RegisterWindow.h"
#include "core/ui/RegisterWindows.h"
#include <QScopeGuard>
#include <QTimer>
#include <functional>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QApplication>
#include <QTest>

// The foreign-currency register and item dialog as a user sees them: the forint windows
// configured for the currency, with the rate, the currency and the forint equivalents.
class DevizaWindowsTest : public InvoiceTest {
protected:
    // Sets both bank account settings and seeds the invoice first, and builds the register last so
    // that its first load already holds the seeded invoice.
    void SetUp() override
    {
        InvoiceTest::SetUp();
        settings().bank = QStringLiteral("11111111-22222222");
        settings().eubank = QStringLiteral("HU00 1111 2222 3333");
        // The seeded invoice is closed (LEZARVA 'L'), with net 100, VAT 27 and total 127 in EUR at
        // 385.5 forints each; later tests read these figures back converted.
        db::Database::instance().exec(QStringLiteral(
            "INSERT INTO mszkifej_deviza (KOD, kod_hosszu, DATUM, AVKOD, AVNEV1, FIZMOD, DEVIZAKOD, ARFOLYAM, SZAMLFT, "
            "AFA_ERTEK, MINDOSSZESEN, LEZARVA) VALUES ('2026-00001', '2026-00001/DEV', '2026-03-02', 'V0001', 'Régi vevő', "
            "'Átutalás', 'EUR', 385.5, 100, 27, 127, 'L')"));
        w = std::make_unique<Teladasok_deviza>();
    }
    void TearDown() override
    {
        // Destroys the register before the base fixture's teardown runs.
        w.reset();
        InvoiceTest::TearDown();
    }
    // Looks a child up by object name; a missing child records a non-fatal failure naming it, and
    // the null pointer is still returned.
    template <class T>
    static T* child(QWidget* parent, const char* name)
    {
        T* c = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Held by pointer so SetUp can build it after the seed rows and TearDown can drop it first.
    std::unique_ptr<Teladasok_deviza> w;
};

TEST_F(DevizaWindowsTest, RegisterShowsCurrencyColumnsAndForintEquivalents)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Devizás számlák növekvő sorrendben"));
    // Expects the global eladasok_deviza to point at the register just built.
    EXPECT_EQ(eladasok_deviza, w.get());
    EXPECT_EQ(child<QPushButton>(w.get(), "BitBtn6")->text(), QStringLiteral("Előnézet"));
    auto* m = w->headerModel();
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("dev"));
    EXPECT_EQ(m->displayText(0, 3), QStringLiteral("EUR"));
    // Figures show with a decimal comma, so the seeded total 127 reads 127,00 beside the EUR code
    // in column 3.
    EXPECT_EQ(m->displayText(0, 4), QStringLiteral("127,00"));
    EXPECT_EQ(m->headerData(13, Qt::Horizontal).toString(), QStringLiteral("Form.ell"));
    // The other pages' grids show their rows once their page is chosen.
    auto* pages = child<QTabWidget>(w.get(), "PageControl1");
    pages->setCurrentIndex(2);
    // The model is cast unchecked to DatasetModel; the assertion below catches only a null model.
    auto* status = static_cast<db::DatasetModel*>(child<QTableView>(w.get(), "DBGrid4")->model());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Bruttó érték (Ft)"));
    EXPECT_EQ(status->displayText(0, 3), QStringLiteral("48 958,50")); // 127 EUR at 385.5
    // VAT converts the same way: 27 × 385.5 = 10 408,50, with a space grouping the thousands.
    EXPECT_EQ(status->displayText(0, 4), QStringLiteral("10 408,50"));
    pages->setCurrentIndex(1);
    auto* finance = static_cast<db::DatasetModel*>(child<QTableView>(w.get(), "DBGrid3")->model());
    ASSERT_NE(finance, nullptr);
    EXPECT_EQ(finance->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Átut.beértk."));
    EXPECT_EQ(w->itemGrid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Cikksz."));
}

TEST_F(DevizaWindowsTest, ItemDialogTakesTheRateShowsForintsAndSavesInTheCurrency)
{
    // Counts the runner's calls so the test can prove the register button opened the dialog
    // exactly once.
    int shown = 0;
    w->itemDialogRunner = [&](Tszamlaimp1& d) {
        ++shown;
        // The register must hand over the currency subclass, even though the runner takes the base
        // type Tszamlaimp1.
        EXPECT_NE(dynamic_cast<Tszamlaimp1_deviza*>(&d), nullptr);
        d.show();
        d.activateWindow();
        // The key clicks below go to QApplication::focusWidget, so the dialog must be the active
        // window before they are sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Devizás számla tételeit megjelenítő ablak"));
        EXPECT_TRUE(child<QWidget>(&d, "Panel_deviza")->isVisible());
        EXPECT_TRUE(child<QWidget>(&d, "Panel_forintban")->isVisible());
        EXPECT_EQ(child<QPushButton>(&d, "BBTmennyi")->text(), QStringLiteral("Értéke ?"));
        EXPECT_EQ(d.model()->headerData(WorkItemsModel::Cikk, Qt::Horizontal).toString(), QStringLiteral("Cikk.kiv."));
        EXPECT_EQ(d.model()->headerData(WorkItemsModel::Teaor, Qt::Horizontal).toString(), QStringLiteral("ITJ"));
        auto* bank = child<QComboBox>(&d, "ed_bank");
        // Only one account, the eubank setting, is offered; the forint dialog in the last test
        // offers two.
        ASSERT_EQ(bank->count(), 1);
        EXPECT_EQ(bank->currentText(), settings().eubank);
        EXPECT_EQ(child<QComboBox>(&d, "ed_devizakod")->currentText(), QStringLiteral("EUR"));
        EXPECT_EQ(child<QComboBox>(&d, "ed_nyelv")->currentText(), QStringLiteral("Angol"));
        EXPECT_EQ(child<QLineEdit>(&d, "Dbe_rendmod")->maxLength(), 40);

        // Enter runs on from the deadline through the currency fields to the grid.
        auto* rate = child<QLineEdit>(&d, "ed_arfolyam");
        // A new currency invoice starts at rate 1 until a rate is typed.
        EXPECT_EQ(rate->text(), QStringLiteral("1"));
        child<QWidget>(&d, "dbe_fizhat")->setFocus();
        // Focus is checked after each Return, so a broken link in the chain names the field it
        // failed to reach.
        for (const char* next : {"ed_nyelv", "ed_arfolyam", "ed_devizakod", "ed_bank"}) {
            ASSERT_NE(QApplication::focusWidget(), nullptr) << next;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QWidget* f = QApplication::focusWidget();
            // Focus may land on the editable line inside a combo box rather than on the box
            // itself, so the parent's name also counts as a match.
            EXPECT_TRUE(f && (f->objectName() == QLatin1String(next) || f->parentWidget()->objectName() == QLatin1String(next)))
                << next;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d.grid());

        // A rate that is no number is refused and the field shows the rate kept.
        rate->setFocus();
        rate->selectAll();
        // keyClicks types over the selection, so the field holds only abc when Return is pressed.
        QTest::keyClicks(rate, QStringLiteral("abc"));
        QTest::keyClick(rate, Qt::Key_Return);
        // The fixture's dialogs.shown list collects message texts; the refusal is the latest entry
        // and quotes the typed text.
        EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("Az árfolyam (\"abc\") nem érvényes")));
        EXPECT_EQ(rate->text(), QStringLiteral("1"));
        rate->selectAll();
        QTest::keyClicks(rate, QStringLiteral("385,5"));
        // The exit handler is called directly to commit the rate, which ends up in the register's
        // current record read through Table1.
        d.ed_arfolyamExit();
        EXPECT_EQ(w->Table1()->number(QStringLiteral("ARFOLYAM")), 385.5);

        // applyProduct answers an empty string when it accepts the product for row 0.
        d.entry().chooseBuyer(customer(QStringLiteral("V0002")));
        ASSERT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), QStringLiteral("C0002"))); // 2000 Ft at 5 %
        ASSERT_EQ(d.entry().applyProduct(0, *adat->tcikktorzs), QString());
        // The unit price is then set to 10 EUR on the row itself, replacing the product's
        // converted price.
        d.entry().rows[0].EGYSEGAR = 10;
        // Recomputes the totals: net 10,00 EUR; in forints 10 × 385.5 = 3 855,00, VAT at 5 % =
        // 192,75, and a total of 4 047,75, padded on the left with spaces.
        d.BBTmennyiClick();
        EXPECT_EQ(child<QLineEdit>(&d, "edalap")->text(), QStringLiteral("10,00"));
        EXPECT_EQ(child<QLineEdit>(&d, "edSZAMLFT_ft")->text(), QStringLiteral("    3 855,00"));
        EXPECT_EQ(child<QLineEdit>(&d, "Ededafaertek_ft")->text(), QStringLiteral("      192,75"));
        EXPECT_EQ(child<QLineEdit>(&d, "EdMINDOSSZESEN_ft")->text(), QStringLiteral("    4 047,75"));
        child<QPushButton>(&d, "BitBtn1")->click();
    };
    // Opens the item dialog for a new invoice, and the runner above drives it through to its save.
    child<QPushButton>(w.get(), "BitBtn2")->click();
    EXPECT_EQ(shown, 1);
    // The new invoice takes the code after the seeded one, and its long code gets the /DEV suffix.
    const QVariantList saved = {
        db::Database::instance().scalar(QStringLiteral("SELECT ARFOLYAM FROM mszkifej_deviza WHERE KOD = '2026-00002'")),
        db::Database::instance().scalar(QStringLiteral("SELECT kod_hosszu FROM mszkifej_deviza WHERE KOD = '2026-00002'")),
        db::Database::instance().scalar(QStringLiteral("SELECT MINDOSSZESEN FROM mszkifej_deviza WHERE KOD = '2026-00002'"))};
    EXPECT_EQ(saved[0].toDouble(), 385.5);
    EXPECT_EQ(saved[1].toString(), QStringLiteral("2026-00002/DEV"));
    // Amounts are stored in the currency, so the total is 10 + 5 % = 10.5, not the forint 4
    // 047,75.
    EXPECT_DOUBLE_EQ(saved[2].toDouble(), 10.5);
}

TEST_F(DevizaWindowsTest, MendedFault_ProductPickedByMouseOffersKivalasztasAndMegse)
{
    // The products register serves as the picker; the scope guard destroys it even when an
    // assertion returns early.
    registers::createLongLived(nullptr);
    auto cleanup = qScopeGuard([] { registers::destroyLongLived(); });
    RegisterWindow* products = registers::productsWindow();
    // Both buttons are fetched up front so their labels can be read inside the picker and again
    // after it closes.
    auto* button1 = child<QPushButton>(products, "button1");
    auto* button3 = child<QPushButton>(products, "button3");
    int shown = 0;
    w->itemDialogRunner = [&](Tszamlaimp1& d) {
        ++shown;
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        QTableView* grid = d.grid();
        const QRect cell = grid->visualRect(d.model()->index(0, WorkItemsModel::Cikk));
        QStringList seen;
        // Queues a zero-delay timer and then clicks the product cell. The click opens the picker
        // modally, and the timer fires inside its event loop. There it checks the active modal
        // window, records the button labels and runs the given action to close the picker.
        const auto clickCell = [&](std::function<void()> inPicker) {
            QTimer::singleShot(0, [&, inPicker] {
                ASSERT_EQ(QApplication::activeModalWidget(), products);
                // Records button1's label, plus button3's after a + only when button3 is visible,
                // so a picker without Mégse would record only Kiválasztás.
                seen << button1->text() + (button3->isHidden() ? QString() : QStringLiteral("+") + button3->text());
                inPicker();
            });
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        };
        // "Mégse" leaves the line empty.
        clickCell([&] { button3->click(); });
        EXPECT_EQ(d.entry().rows[0].CIKKSZAM, QString());
        // "Kiválasztás" takes the product the register stands on.
        clickCell([&] {
            // The register's current row decides which product is picked, so it is moved to C0002
            // before Kiválasztás is clicked.
            ASSERT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), QStringLiteral("C0002")));
            button1->click();
        });
        EXPECT_EQ(d.entry().rows[0].CIKKSZAM, QStringLiteral("C0002"));
        // Both openings offered Kiválasztás and Mégse; once the picker closes, the register is
        // back to a single Bezárás button.
        EXPECT_EQ(seen, QStringList(2, QStringLiteral("Kiválasztás+Mégse")));
        EXPECT_EQ(button1->text(), QStringLiteral("Bezárás"));
        EXPECT_TRUE(button3->isHidden());
        d.BitBtn2Click();
    };
    child<QPushButton>(w.get(), "BitBtn2")->click();
    EXPECT_EQ(shown, 1);
}

TEST_F(DevizaWindowsTest, MendedFault_ProductPricesFollowTheRateAndHufBringsBackTheForintPrice)
{
    int shown = 0;
    w->itemDialogRunner = [&](Tszamlaimp1& d) {
        ++shown;
        d.show();
        // The rate 350 is committed before any product is applied, so both products are priced at
        // that rate.
        auto* rate = child<QLineEdit>(&d, "ed_arfolyam");
        rate->setFocus();
        rate->selectAll();
        QTest::keyClicks(rate, QStringLiteral("350"));
        d.ed_arfolyamExit();
        d.entry().chooseBuyer(customer(QStringLiteral("V0002")));
        ASSERT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), QStringLiteral("C0002"))); // 2000 Ft at 5 %
        ASSERT_EQ(d.entry().applyProduct(0, *adat->tcikktorzs), QString());
        ASSERT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), QStringLiteral("C0001"))); // 999 Ft at 27 %
        ASSERT_EQ(d.entry().applyProduct(1, *adat->tcikktorzs), QString());
        // Reloads the model so it shows the rows that entry() changed.
        d.model()->reload();
        // The forint price is divided by the rate: 2000 / 350 = 5.714285…, kept to four decimals
        // as 5.7143.
        EXPECT_EQ(d.entry().rows[0].EGYSEGAR, 5.7143);
        // The second line's price is typed over the product's: it is the user's and stays.
        ASSERT_TRUE(d.model()->setData(d.model()->index(1, WorkItemsModel::Ar), QStringLiteral("4")));

        // A changed rate takes the product's price at the new rate.
        rate->setFocus();
        rate->selectAll();
        QTest::keyClicks(rate, QStringLiteral("400"));
        d.ed_arfolyamExit();
        // At 400 the product line becomes 2000 / 400 = 5, while the typed line keeps 4; the grid
        // shows 5,00.
        EXPECT_EQ(d.entry().rows[0].EGYSEGAR, 5);
        EXPECT_EQ(d.entry().rows[1].EGYSEGAR, 4);
        EXPECT_EQ(d.model()->data(d.model()->index(0, WorkItemsModel::Ar)).toString(), QStringLiteral("5,00"));

        // Forints: "Kész" sets the rate to 1 and the product's line is back at its forint price.
        child<QComboBox>(&d, "ed_devizakod")->setCurrentText(QStringLiteral("HUF"));
        child<QPushButton>(&d, "BitBtn1")->click();
    };
    child<QPushButton>(w.get(), "BitBtn2")->click();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Forint alapon készül a számla. \rEbben az esetben az árfolyam "
                                                      "csak 1 (Ft,HUF) lehet.")))
        << dialogs.shown.join(QLatin1Char('|')).toStdString();
    auto& database = db::Database::instance();
    EXPECT_EQ(database.scalar(QStringLiteral("SELECT ARFOLYAM FROM mszkifej_deviza WHERE KOD = '2026-00002'")).toDouble(), 1);
    EXPECT_EQ(database.scalar(QStringLiteral("SELECT EGYSEGAR FROM mktet_deviza WHERE KOD = '2026-00002' AND CIKKSZAM = 'C0002'"))
                  .toDouble(),
              2000);
    EXPECT_EQ(database.scalar(QStringLiteral("SELECT EGYSEGAR FROM mktet_deviza WHERE KOD = '2026-00002' AND CIKKSZAM = 'C0001'"))
                  .toDouble(),
              4);
    // The two lines' 2000 and 4 add up to a net of 2004.
    EXPECT_DOUBLE_EQ(database.scalar(QStringLiteral("SELECT SZAMLFT FROM mszkifej_deviza WHERE KOD = '2026-00002'")).toDouble(),
                     2004);
}

// A currency code the authority cannot take is refused at "Kész" in one box; the dialog stays.
TEST_F(DevizaWindowsTest, CurrencyCodeRefusedAtKeszInOneBox)
{
    w->itemDialogRunner = [&](Tszamlaimp1& d) {
        d.show();
        d.entry().chooseBuyer(customer(QStringLiteral("V0002")));
        child<QComboBox>(&d, "ed_devizakod")->setCurrentText(QStringLiteral("EURO"));
        child<QPushButton>(&d, "BitBtn1")->click();
        // The bad code gets exactly one message, and the dialog stays open for correction.
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("A devizakód (\"EURO\") nem érvényes")))
            << dialogs.shown[0].toStdString();
        EXPECT_TRUE(d.isVisible());
        d.BitBtn2Click();
    };
    child<QPushButton>(w.get(), "BitBtn2")->click();
    // Only the seeded header remains, since the refused invoice is never saved and the dialog is
    // left through BitBtn2Click.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej_deviza")), 1);
}

TEST_F(DevizaWindowsTest, StornoDialogShowsEurosAndForints)
{
    int shown = 0;
    // Expects the seeded total negated in both currencies: -127 EUR and -127 × 385.5 = -48 958,50
    // HUF.
    w->stornoDialogRunner = [&](Tfstornoimp& d) {
        ++shown;
        EXPECT_EQ(child<QLineEdit>(&d, "Eddevizakod")->text(), QStringLiteral("EUR"));
        EXPECT_EQ(child<QLineEdit>(&d, "edmindosszesen")->text(), QStringLiteral("  -127,00 [EUR]"));
        EXPECT_FALSE(child<QLineEdit>(&d, "edmindosszesen_ft")->isHidden());
        EXPECT_EQ(child<QLineEdit>(&d, "edmindosszesen_ft")->text(), QStringLiteral("-48 958,50 [HUF]"));
        child<QPushButton>(&d, "BitBtn_megse")->click();
    };
    child<QPushButton>(w.get(), "BitBtn_stronozas_uj")->click();
    EXPECT_EQ(shown, 1) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej_deviza")), 1) << "a cancelled storno leaves no header";
}

// Older data can hold a line at a rate no longer offered: the storno's finishing step refuses
// it, and the refusal must leave nothing behind, as the dialog's "Mégse" does.
TEST_F(DevizaWindowsTest, MendedFault_StornoRefusedByItsFinishingStepSavesNothing)
{
    // The line is put on the seeded invoice, so the storno copies it and its 25 % VAT reaches the
    // finishing step.
    db::Database::instance().exec(
        QStringLiteral("INSERT INTO mktet_deviza (KOD, CIKKSZAM, NEV, KESZLET, EGYSEGAR, AFA, MEGYSEG, DATUM) "
                       "VALUES ('2026-00001', 'C0001', 'Régi tétel', 1, 100, 25, 'db', '2026.03.02')"));
    // The register loaded its rows before this insert, so it is refreshed to see the new line.
    w->Table1()->refresh();
    int shown = 0;
    w->stornoDialogRunner = [&](Tfstornoimp& d) {
        ++shown;
        child<QPushButton>(&d, "BitBtn_ok")->click();
    };
    child<QPushButton>(w.get(), "BitBtn_stronozas_uj")->click();
    ASSERT_EQ(shown, 1) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("A(z) 25 %-os ÁFA kulcs nem használható")))
        << dialogs.shown.last().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej_deviza")), 1) << "no storno header";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet_deviza")), 1) << "no storno lines";
    // The dataset must be out of edit mode, and its cursor must be back on the invoice the storno
    // started from.
    EXPECT_FALSE(w->Table1()->isEditing());
    EXPECT_EQ(w->Table1()->text(QStringLiteral("KOD")), QStringLiteral("2026-00001")) << "back on the invoice";
}

// Both storno dialogs at the size they open with, as a user of a 1 280 × 800 screen sees
// them: the dates, the rate, the payment method and every grid column whole.
TEST_F(DevizaWindowsTest, MendedFault_StornoDialogsShowEveryFieldAndColumnWhole)
{
    // Here d is the database; long texts fill the fields the storno dialog shows, so any cut
    // becomes visible.
    auto& d = db::Database::instance();
    d.exec(QStringLiteral("UPDATE mszkifej_deviza SET FIZMOD = 'Készpénz', RENDMOD = 'Megrendelés 12/2026', "
                          "DATUM = '2026-03-31', TELJ_DAT = '2026-03-31', FIZ_HAT = '2026-04-08', "
                          "AVNEV1 = 'Kovács és Társa Kereskedelmi Kft.', AVNEV2 = 'Őrbottyáni telephely'"));
    d.exec(QStringLiteral("INSERT INTO mktet_deviza (KOD, NEV, ITJ, KESZLET, EGYSEGAR, AFA, MEGYSEG, CIKKSZAM, DATUM, "
                          "ertek, brutto_ertek, cafa) VALUES ('2026-00001', 'Csavar M6 horganyzott', '25.94.11', 80, "
                          "1.25, 27, 'db', 'C0001', '2026-03-31', 100, 127, '27%')"));
    addHeader(QStringLiteral("2026-00001"), QDate(2026, 3, 2), {}, QStringLiteral("V0001"));
    addItem(QStringLiteral("2026-00001"), QStringLiteral("C0001"), 2, 999, 27);
    // Closes the forint invoice, as the seeded currency invoice already is.
    d.exec(QStringLiteral("UPDATE mszkifej SET LEZARVA = 'L', FIZMOD = 'Bankkártya'"));
    Teladasok forint;
    // Runs the same checks on the currency register and on a forint one, so both storno dialogs
    // are measured.
    for (Teladasok* reg : {static_cast<Teladasok*>(w.get()), &forint}) {
        int shown = 0;
        // Refreshed so each register sees the rows changed above.
        reg->reg()->refresh();
        reg->stornoDialogRunner = [&](Tfstornoimp& s) {
            ++shown;
            s.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
            // Expects cutOnScreen to report nothing; the register's object name tells which dialog
            // failed.
            EXPECT_EQ(cutOnScreen(&s), QStringList()) << reg->objectName().toStdString();
            // The invoice date must appear in full, all ten characters.
            EXPECT_EQ(child<QLineEdit>(&s, "DBeszamlakelte")->text().size(), 10);
            child<QPushButton>(&s, "BitBtn_megse")->click();
        };
        child<QPushButton>(reg, "BitBtn_stronozas_uj")->click();
        EXPECT_EQ(shown, 1) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(DevizaWindowsTest, ForintItemDialogHidesTheCurrencyFields)
{
    // In a forint register's item dialog the currency panels are hidden, two bank accounts are
    // offered and the column is headed TEAOR instead of ITJ.
    Teladasok forint;
    int shown = 0;
    forint.itemDialogRunner = [&](Tszamlaimp1& d) {
        ++shown;
        d.show();
        EXPECT_FALSE(child<QWidget>(&d, "Panel_deviza")->isVisible());
        EXPECT_FALSE(child<QWidget>(&d, "Panel_forintban")->isVisible());
        EXPECT_EQ(child<QComboBox>(&d, "ed_bank")->count(), 2);
        EXPECT_EQ(d.model()->headerData(WorkItemsModel::Teaor, Qt::Horizontal).toString(), QStringLiteral("TEAOR"));
        d.BitBtn2Click();
    };
    child<QPushButton>(&forint, "BitBtn2")->click();
    EXPECT_EQ(shown, 1);
}
