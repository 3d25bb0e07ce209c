/*
 * Drives the register windows and the product dialog by key presses and checks where the current
 * row and the focus end up. Most checks run in a callback passed to whenShown before the call that
 * opens the window. Each such callback leaves the window itself, by Kilepes, Enter, Escape or a
 * button click, and the opening call then returns the picker's result. The seed adds three
 * customers and replaces the named days with three inserted out of code order, so stored order,
 * code order and name order all differ.
 */
#include "TestEnv.h"
#include "RegisterTestSupport.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "core/ui/Pickers.h"
#include "core/ui/RegisterWindows.h"
#include "core/ui/Tfcikkimp.h"
#include "core/ui/Tfforaktar.h"
#include "core/ui/Tnaptar.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>

using db::Database;

// The keys of the search edits, the row edits and the product dialog, pressed as a user does.
namespace {
using regtest::child;
using regtest::typeText;

void whenShown(std::function<void(QWidget*)> f) { regtest::whenShown(std::move(f), true); }

// Yields an empty name when no widget has focus, so the checks compare against an empty string
// rather than following a null pointer.
QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

class RegisterKeysTest : public regtest::RegisterFixture {
protected:
    void seed(db::Database& d) override
    {
        d.exec(QStringLiteral(
            "INSERT INTO ugyfelek (KOD, NEV1) VALUES ('00001','Kovácsné'),('00002','Kovács Kft.'),('00003','Szabó')"));
        d.exec(QStringLiteral("DELETE FROM naptar1")); // the test's own days only
        // Inserted as 03.11, 03.09, 03.10, an order that is neither code nor name order, which the
        // named-days test relies on.
        d.exec(
            QStringLiteral("INSERT INTO naptar1 (KOD, NEV) VALUES ('03.11','Szilárd'),('03.09','Franciska'),('03.10','Ildikó')"));
    }
    static QString kod(db::Dataset* ds) { return ds->text(QStringLiteral("KOD")); }
};

TEST_F(RegisterKeysTest, SearchEditsAndRowEditsAnswerTheirKeys)
{
    // products: Enter in the search edit searches its whole text and stays open
    whenShown([](QWidget* m) {
        auto* r = static_cast<RegisterWindow*>(m);
        auto* b = child<QLineEdit>(m, "betuk");
        b->setFocus();
        typeText(b, QStringLiteral("Kör"));
        // Focus moves from the search edit to DBGrid1, and the window stays open, so the callback
        // has to call Kilepes to end the picker.
        QTest::keyClick(b, Qt::Key_Return);
        EXPECT_EQ(kod(r->dataset()), QStringLiteral("00002"));
        EXPECT_EQ(focusName(), QStringLiteral("DBGrid1"));
        EXPECT_TRUE(m->isVisible());
        r->Kilepes();
    });
    EXPECT_TRUE(pickers::product());
    // customers: what was typed into the search edit begins the grid's search
    whenShown([](QWidget* m) {
        auto* r = static_cast<RegisterWindow*>(m);
        auto* b = child<QLineEdit>(m, "betuk");
        typeText(b, QStringLiteral("Ko"));
        EXPECT_EQ(kod(r->dataset()), QStringLiteral("00001")) << "typing in the edit only edits";
        // The letter typed into the grid is appended to the edit's text, giving Kov, which matches
        // customers 00001 and 00002; the test expects the search to land on 00002.
        typeText(r->grid(), QStringLiteral("v"));
        EXPECT_EQ(b->text(), QStringLiteral("Kov"));
        EXPECT_EQ(kod(r->dataset()), QStringLiteral("00002"));
        // Return in the grid picks the current row, so customer() reports true.
        QTest::keyClick(r->grid(), Qt::Key_Return);
    });
    EXPECT_TRUE(pickers::customer());
    // codes: Escape cancels although "Mégse" is hidden
    whenShown([](QWidget* m) { QTest::keyClick(static_cast<RegisterWindow*>(m)->grid(), Qt::Key_Escape); });
    EXPECT_FALSE(pickers::classificationCode());
    // towns: Enter in the postal code moves to the town name
    whenShown([](QWidget* m) {
        auto* k = child<QLineEdit>(m, "DBE_kod");
        k->setFocus();
        // Focus reaching DBE_nev while the window stays visible shows that Return stepped to the
        // next field instead of picking or closing.
        QTest::keyClick(k, Qt::Key_Return);
        EXPECT_EQ(focusName(), QStringLiteral("DBE_nev"));
        EXPECT_TRUE(m->isVisible());
        static_cast<RegisterWindow*>(m)->Kilepes();
    });
    EXPECT_TRUE(pickers::town());
    // products: Alt+M in the grid is "Javítás"
    auto* p = static_cast<Tfforaktar*>(registers::productsWindow());
    whenShown([p](QWidget* m) {
        // Alt+M opens the row dialog, so its cancel click must be registered before the key press;
        // the nested whenShown handles that second window.
        whenShown([](QWidget* d) { child<QPushButton>(d, "btmegszakitas")->click(); });
        // Reset first so the Cancelled read afterwards comes from this key press and not from an
        // earlier edit.
        p->szerkesztesi_mod = RowEditMode::Idle;
        QTest::keyClick(p->grid(), Qt::Key_M, Qt::AltModifier);
        EXPECT_EQ(p->szerkesztesi_mod, RowEditMode::Cancelled);
        static_cast<RegisterWindow*>(m)->Kilepes();
    });
    EXPECT_TRUE(pickers::product());
}

TEST_F(RegisterKeysTest, NamedDaysOpenInTheStoredOrderAfterASearchReorderedThem)
{
    {
        Tnaptar n;
        n.show();
        auto* b = child<QLineEdit>(&n, "betuk");
        // 03.1 matches both 03.11 and 03.10; Return lands on 03.11 because it comes first in the
        // stored order.
        typeText(b, QStringLiteral("03.1"));
        QTest::keyClick(b, Qt::Key_Return);
        EXPECT_EQ(kod(n.dataset()), QStringLiteral("03.11")) << "the first in the stored order";
        // Clearing the search text makes the grid keystrokes start a new search instead of
        // extending 03.1.
        n.search().setBetuk(QString());
        typeText(n.grid(), QStringLiteral("Fr"));
        EXPECT_EQ(kod(n.dataset()), QStringLiteral("03.09"));
        EXPECT_EQ(n.dataset()->order(), QStringList{QStringLiteral("NEV")}) << "as the search left it";
    }
    // The window above was destroyed at the end of its block; this fresh one must list the stored
    // order again, not the NEV order the search left.
    Tnaptar again;
    QStringList kods;
    for (int i = 0; i < again.model()->rowCount(); ++i)
        kods << again.model()->displayText(i, 0);
    EXPECT_EQ(kods, (QStringList{"03.11", "03.09", "03.10"}));
    EXPECT_EQ(kod(again.dataset()), QStringLiteral("03.10")) << "today";
}

TEST_F(RegisterKeysTest, ProductDialogMovesOnWithEnterSkipsTheBarCodesWithTabAndSitsMidScreen)
{
    auto* p = static_cast<Tfforaktar*>(registers::productsWindow());
    whenShown([](QWidget* d) {
        // Comparing the frame's center, not the client area's, means the title bar and borders
        // count when centering on the available screen area.
        EXPECT_EQ(d->frameGeometry().center(), d->screen()->availableGeometry().center());
        child<QLineEdit>(d, "EditKOD")->setFocus();
        // The key goes to whatever widget holds focus, as for a user, rather than to the edit
        // fetched by name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(focusName(), QStringLiteral("EditNEV"));
        child<QLineEdit>(d, "edmegyseg")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focusName(), QStringLiteral("edkeszlet")) << "edmegyseg1 is skipped";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focusName(), QStringLiteral("DBMemo1")) << "the bar codes are skipped";
        child<QPushButton>(d, "btmegszakitas")->click();
    });
    // Opens the product dialog; the callback above runs once it is shown and closes it with
    // btmegszakitas.
    p->BitBtn2Click();
}

} // namespace

TEST_F(RegisterKeysTest, LeavingKeepsATypedNewRowAndDropsAnEmptyOne)
{
    // Counts every row in varosok; the fixture's data gives 2 before either check.
    auto count = [] { return Database::instance().scalar(QStringLiteral("SELECT count(*) FROM varosok")).toInt(); };
    // "Új" and straight out: no empty town is stored
    whenShown([](QWidget* m) {
        // BitBtn1 starts a new row; leaving at once must store nothing, so the count stays at 2.
        child<QPushButton>(m, "BitBtn1")->click();
        static_cast<RegisterWindow*>(m)->Kilepes();
    });
    pickers::town();
    EXPECT_EQ(count(), 2);
    // "Új", a postal code typed, then out: the row is kept
    whenShown([](QWidget* m) {
        child<QPushButton>(m, "BitBtn1")->click();
        auto* k = child<QLineEdit>(m, "DBE_kod");
        k->setFocus();
        // Only the postal code is typed and no save button is pressed, yet leaving keeps the row,
        // raising the count to 3 with one 9999.
        typeText(k, QStringLiteral("9999"));
        static_cast<RegisterWindow*>(m)->Kilepes();
    });
    pickers::town();
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT count(*) FROM varosok WHERE KOD = '9999'")).toInt(), 1);
}
