/*
 * Checks that prices, quantities and rates outside the bounds are refused as they are typed. Each
 * test opens the item dialog with a BitBtn2 click on the register window, whose itemDialogRunner
 * hook hands the dialog to a lambda. Inside it, cells are set through the model's setData and the
 * rate through ed_arfolyamExit. Every message shown lands in dialogs.shown, where it is compared
 * in full with shared texts, so any change to the wording of a bound breaks these tests. After the
 * dialog closes, the saved rows are checked in mktet.
 */
#include "tests/invoicing/InvoiceFixture.h"
#include "core/routines/NumberBounds.h"
#include "invoicing/WorkItemsModel.h"
#include "invoicing/ui/Teladasok.h"
#include "invoicing/ui/Teladasok_deviza.h"
#include "invoicing/ui/Tszamlaimp1.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

// Prices, quantities and rates are checked where they are typed, against one set of bounds:
// what the item work file and the database hold.
namespace {

class NumberBoundsTest : public InvoiceTest {
protected:
    // Finds a named child widget; a missing one adds a non-fatal failure naming it and returns
    // null.
    template <class T>
    static T* child(QWidget* parent, const char* name)
    {
        T* c = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

} // namespace

namespace {

// Matched exactly: the grid's refusal is this text, a carriage return and a line quoting what was
// typed.
const QString kPriceBound = QStringLiteral("Az egységár -999 999 999 999,99 és 999 999 999 999,99 között lehet.");
const QString kQuantityBound = QStringLiteral("A mennyiség -999 999 999 999,999 és 999 999 999 999,999 között lehet.");
// A bound on the sum of all lines' gross, so a value legal on its own can still be refused because
// of the other rows.
const QString kAmountBound = QStringLiteral("A számla tételeinek bruttó értéke összesen legfeljebb 9 999 999 999 999,99 lehet.");

// One set of bounds, checked in the grid cell where the number is typed: what is refused says
// the bound and changes nothing; what is within is taken and saved.
TEST_F(NumberBoundsTest, MendedFault_ItemGridRefusesNumbersBeyondTheBoundsWhereTheyAreTyped)
{
    // A price stored before the bounds: picking the product says so and leaves the row.
    addProduct(QStringLiteral("C0003"), QStringLiteral("Túl drága"), QStringLiteral("27"), 1e20, QStringLiteral("77003"));
    // Rereads the product table so that the locate below finds the C0003 row just added.
    adat->tcikktorzs->refresh();
    // Cases run in order on one dialog, each on what the ones before left. Quantity 7 is taken and
    // 8 is refused only because the price 999 999 999 999,99 was taken first: at 27 % VAT, 7 gives
    // about 8 890 000 000 000 gross and 8 gives about 10 160 000 000 000, over the amount bound.
    const struct {
        int row;
        int column;
        const char* typed;
        const QString& refusal; // empty: taken
    } cases[] = {
        {0, WorkItemsModel::Ar, "99 999 999 999 999 999 999", kPriceBound},
        {0, WorkItemsModel::Ar, "-1 000 000 000 000", kPriceBound},
        {0, WorkItemsModel::Ar, "999 999 999 999,99", {}},
        {0, WorkItemsModel::Mennyiseg, "1 000 000 000 000", kQuantityBound},
        {0, WorkItemsModel::Mennyiseg, "7", {}},
        {0, WorkItemsModel::Mennyiseg, "8", kAmountBound},
        {1, WorkItemsModel::Ar, "900 000 000 000", {}},
        {1, WorkItemsModel::Afa, "27", kAmountBound},
        {1, WorkItemsModel::Afa, "18", {}},
        {1, WorkItemsModel::Mennyiseg, "-2", kAmountBound},
    };
    static const QString empty;
    Teladasok w;
    // The register hands the dialog to this hook; an ASSERT failing in it returns only from the
    // lambda, and the click below still returns.
    w.itemDialogRunner = [&](Tszamlaimp1& d) {
        d.show();
        d.FormActivate();
        d.entry().chooseBuyer(customer(QStringLiteral("V0002")));
        // An empty string from applyProduct means the product was taken into that row.
        for (const auto& [row, product] : {std::pair{0, "C0001"}, std::pair{1, "C0002"}}) {
            ASSERT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), QString::fromLatin1(product)));
            ASSERT_EQ(d.entry().applyProduct(row, *adat->tcikktorzs), QString());
        }
        ASSERT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), QStringLiteral("C0003")));
        // A price over the bound coming from the product table is refused with the same text a
        // typed price gets, and the row is left blank.
        EXPECT_EQ(d.entry().applyProduct(2, *adat->tcikktorzs), kPriceBound);
        EXPECT_TRUE(d.entry().rows[2].isBlank());
        for (const auto& c : cases) {
            const QString typed = QString::fromUtf8(c.typed);
            const QModelIndex cell = d.model()->index(c.row, c.column);
            // The cell text before the attempt; a refusal must leave exactly this.
            const QString before = cell.data().toString();
            // Cleared per case so that only this attempt's message is compared.
            dialogs.shown.clear();
            // setData reports true exactly when the value is taken, which is when the case has no
            // refusal text.
            EXPECT_EQ(d.model()->setData(cell, typed), c.refusal.isEmpty()) << c.typed;
            // Lets queued events run before the messages are checked.
            QCoreApplication::processEvents();
            if (c.refusal.isEmpty()) {
                EXPECT_TRUE(dialogs.shown.isEmpty()) << c.typed << ": " << dialogs.shown.join(u'|').toStdString();
                continue;
            }
            EXPECT_EQ(dialogs.shown,
                      QStringList{c.refusal + QStringLiteral("\rA beírt \"%1\" ezért nem került a cellába.").arg(typed)});
            EXPECT_EQ(cell.data().toString(), before) << c.typed;
        }
        // BitBtn1 saves the invoice, after which the dialog is no longer visible.
        child<QPushButton>(&d, "BitBtn1")->click();
        EXPECT_FALSE(d.isVisible());
    };
    child<QPushButton>(&w, "BitBtn2")->click();
    // Only taken values reach mktet: row 0 at the price bound with quantity 7, and row 1 at 900
    // 000 000 000 with 18 % VAT, where the refused 27 would have pushed the gross over the amount
    // bound.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE EGYSEGAR = ? AND KESZLET = 7"), {numberbounds::kPrice}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE EGYSEGAR = 900000000000 AND AFA = 18")), 1);
    // The saved gross stays within the amount bound, whatever refusals came before.
    EXPECT_LE(w.Table1()->number(QStringLiteral("MINDOSSZESEN")), numberbounds::kAmount);
}

// The rate field says why a rate is refused: beyond the bound, or forint equivalents the
// invoice could not hold; a positive rate is never told it should be positive.
TEST_F(NumberBoundsTest, MendedFault_RateFieldSaysTheBoundOfARateThatIsTooLarge)
{
    // Run in order: refusals keep the stored rate and accepted ones replace it, so the last case
    // starts from 385,5. A positive rate over the bound gets the too-large text, not the
    // must-be-positive one.
    const struct {
        const char* typed;
        const char* refusal; // empty: taken
    } cases[] = {
        {"99 999 999 999",
         "Az árfolyam (\"99 999 999 999\") túl nagy: legfeljebb 99 999 999,999999 lehet (forint / devizaegység).\rAdja meg a "
         "helyes árfolyamot."},
        {"-5",
         "Az árfolyam (\"-5\") nem érvényes: pozitív számnak kell lennie (forint / devizaegység, pl. 356,72).\rAdja meg a "
         "helyes árfolyamot."},
        {"99 999 999,999999", ""},
        {"385,5", ""},
        {"1 000", "A számla tételeinek bruttó értéke összesen legfeljebb 9 999 999 999 999,99 lehet, forintra átszámítva is."},
    };
    Teladasok_deviza w;
    w.itemDialogRunner = [&](Tszamlaimp1& d) {
        d.show();
        d.FormActivate();
        auto* rate = child<QLineEdit>(&d, "ed_arfolyam");
        for (const auto& c : cases) {
            // The line goes in only before the last case, so the rates before it are judged with
            // no line on the invoice.
            if (QLatin1String(c.typed) == QLatin1String("1 000")) {
                // A line of 12 700 000 000 euro gross: 4 895 850 000 000 forints at 385,5, too many at 1 000.
                ASSERT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), QStringLiteral("C0001")));
                ASSERT_EQ(d.entry().applyProduct(0, *adat->tcikktorzs), QString());
                EXPECT_TRUE(d.model()->setData(d.model()->index(0, WorkItemsModel::Ar), QStringLiteral("10 000 000 000")));
            }
            // The rate before the attempt; a refusal must leave ARFOLYAM at this value.
            const double kept = w.Table1()->number(QStringLiteral("ARFOLYAM"));
            dialogs.shown.clear();
            // Mimics typing: the text together with the modified flag that a user's edit sets,
            // then the field's exit handler called directly.
            rate->setText(QString::fromUtf8(c.typed));
            rate->setModified(true);
            d.ed_arfolyamExit();
            // An empty refusal text means that rate is taken with no message.
            if (*c.refusal == 0) {
                EXPECT_TRUE(dialogs.shown.isEmpty()) << c.typed << ": " << dialogs.shown.join(u'|').toStdString();
                continue;
            }
            EXPECT_EQ(dialogs.shown, QStringList{QString::fromUtf8(c.refusal)}) << c.typed;
            EXPECT_EQ(w.Table1()->number(QStringLiteral("ARFOLYAM")), kept) << c.typed;
        }
        // The refused rate of 1 000 neither clears nor scales the price typed into row 0.
        EXPECT_EQ(d.entry().rows[0].EGYSEGAR, 10'000'000'000) << "the typed price stays";
        d.BitBtn2Click();
    };
    child<QPushButton>(&w, "BitBtn2")->click();
}

} // namespace
