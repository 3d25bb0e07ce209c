/*
 * Drives the invoice register window and its item dialog with real mouse and key events, checking
 * how date fields take, refuse and store typed dates. The fixture seeds one header dated
 * 2026-03-02 with one item, opens a Teladasok window for each test, and reads results back from
 * mszkifej by the header's key. Calendar popups are caught by a shown-widget hook that records
 * their date and closes them. Messages collect in dialogs.shown, which is cleared before each step
 * that counts them.
 */
#include "tests/invoicing/InvoiceFixture.h"
#include "tests/core/ui/RegisterTestSupport.h"
#include "core/db/Database.h"
#include "core/ui/DateField.h"
#include "invoicing/ui/Teladasok.h"
#include "invoicing/ui/Tszamlaimp1.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>

namespace {

using regtest::child;

// The date fields of the invoice windows, used as the user does: click, select, type, leave.
class InvoiceDatesTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        addHeader(QStringLiteral("2026-00001"), QDate(2026, 3, 2), {}, QStringLiteral("V0001"));
        addItem(QStringLiteral("2026-00001"), QStringLiteral("C0001"), 2, 999, 27);
        w = std::make_unique<Teladasok>();
    }
    void TearDown() override
    {
        w.reset();
        InvoiceTest::TearDown();
    }
    static void showActive(QWidget* win)
    {
        win->show();
        QApplication::setActiveWindow(win);
        // A fatal assertion here returns only from this helper, not from the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(win));
    }
    // Clicks into the field, selects all of it and types over it key by key.
    static void typeOver(QLineEdit* e, const QString& typed)
    {
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(5, e->height() / 2));
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        // Typing nothing would leave the selection standing, so an empty value is made by deleting
        // it.
        if (typed.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        regtest::typeText(e, typed);
    }
    // Lets queued events such as focus changes and messages be handled before the checks.
    static void settle() { QTest::qWait(20); }
    // Where the calendar behind `open` opens; it is cancelled.
    static QDate calendarOpensAt(const std::function<void()>& open)
    {
        QDate at;
        // Runs on the next widget shown. It reads the calendar's selection if there is a calendar
        // and closes the popup with Escape, so at stays invalid when none appears.
        regtest::whenShown([&](QWidget* m) {
            if (auto* cal = m->findChild<QCalendarWidget*>())
                at = cal->selectedDate();
            QTest::keyClick(m, Qt::Key_Escape);
        });
        // The popup takes activation, so the window that was active before it is activated again
        // for the events that follow.
        QWidget* active = QApplication::activeWindow();
        open();
        if (active)
            showActive(active);
        return at;
    }
    static QString stored(const char* column)
    {
        return db::Database::instance()
            .scalar(QStringLiteral("SELECT %1 FROM mszkifej WHERE KOD = '2026-00001'").arg(QLatin1String(column)))
            .toString();
    }

    std::unique_ptr<Teladasok> w;
};

TEST_F(InvoiceDatesTest, InvoiceHeaderTakesWholeTypedDatesAndRefusesImpossibleOnesLosingNothing)
{
    bool ran = false;
    // BitBtn4 hands the item dialog to this runner, and ran proves the runner was reached.
    w->itemDialogRunner = [&](Tszamlaimp1& d) {
        ran = true;
        showActive(&d);
        auto* teljdat = child<DateField>(&d, "dbe_teljdat");
        auto* kelte = child<DateField>(&d, "dbe_szamlakelte");
        auto* fizhat = child<DateField>(&d, "dbe_fizhat");
        auto* rendmod = child<QLineEdit>(&d, "Dbe_rendmod");
        EXPECT_EQ(kelte->text(), QStringLiteral("2026.03.02"));
        EXPECT_EQ(fizhat->text(), QString()) << "a date the invoice lacks shows empty";
        // 2026-03-10 is the day the fixture treats as today.
        EXPECT_EQ(calendarOpensAt([&] { d.BitBtn6Click(); }), QDate(2026, 3, 10)) << "an empty date: today";
        EXPECT_EQ(calendarOpensAt([&] { d.BitBtn5Click(); }), QDate(2026, 3, 2)) << "the field's date";

        // Filled first so that later checks can show a refused date loses nothing typed elsewhere.
        typeOver(rendmod, QStringLiteral("R-12/B"));
        // The user's steps: select all, type the whole date, Enter moves on.
        typeOver(teljdat, QStringLiteral("2026.02.28"));
        QTest::keyClick(teljdat, Qt::Key_Return);
        settle();
        EXPECT_EQ(teljdat->text(), QStringLiteral("2026.02.28"));
        EXPECT_EQ(w->Table1()->date(QStringLiteral("TELJ_DAT")), QDate(2026, 2, 28));
        EXPECT_EQ(QApplication::focusWidget(), kelte) << "Enter moves to the next field";

        // Impossible dates, left by Enter, Tab or a click elsewhere: said, kept for correction.
        const struct {
            const char* typed;
            const char* message;
        } wrong[] = {
            {"2026.02.30", "A számla kelte nem érvényes: \"2026.02.30\"."},
            {"2026.13.01", "A számla kelte nem érvényes: \"2026.13.01\"."},
            {"márc. 5", "A számla kelte nem érvényes: \"márc. 5\"."},
            {"", "A számla kelte nem maradhat üres."},
        };
        for (const auto& c : wrong) {
            for (int how = 0; how < 3; ++how) {
                // The trace letter is E for Enter, T for Tab, or C for a click on rendmod.
                SCOPED_TRACE(std::string(c.typed) + " left by " + "ETC"[how]);
                dialogs.shown.clear();
                typeOver(kelte, QString::fromUtf8(c.typed));
                if (how == 0)
                    QTest::keyClick(kelte, Qt::Key_Return);
                else if (how == 1)
                    QTest::keyClick(kelte, Qt::Key_Tab);
                else
                    QTest::mouseClick(rendmod, Qt::LeftButton);
                settle();
                ASSERT_EQ(dialogs.shown.size(), 1);
                EXPECT_TRUE(dialogs.shown[0].startsWith(QString::fromUtf8(c.message))) << dialogs.shown[0].toStdString();
                EXPECT_EQ(kelte->text(), QString::fromUtf8(c.typed));
                EXPECT_EQ(QApplication::focusWidget(), kelte);
                EXPECT_EQ(w->Table1()->date(QStringLiteral("DATUM")), QDate(2026, 3, 2));
                EXPECT_EQ(rendmod->text(), QStringLiteral("R-12/B"));
                EXPECT_EQ(teljdat->text(), QStringLiteral("2026.02.28"));
            }
        }
        // "Kész" with an impossible date waiting: refused, the dialog stays.
        dialogs.shown.clear();
        // The loop ended with the empty case, so the field is still empty and Kész is refused with
        // the empty-date message.
        d.BitBtn1Click();
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("A számla kelte nem maradhat üres.")))
            << dialogs.shown[0].toStdString();

        // Typed over a part of the date, a whole date gives no date: said, never cut to one.
        dialogs.shown.clear();
        kelte->setFocus();
        QTest::keyClick(kelte, Qt::Key_Escape);
        EXPECT_EQ(kelte->text(), QStringLiteral("2026.03.02")) << "Escape brings back the field's date";
        // Only "2026" is selected, so typing a whole date gives 2026.03.14.03.02, which must be
        // reported in full.
        kelte->setSelection(0, 4);
        QTest::keyClicks(kelte, QStringLiteral("2026.03.14"));
        QTest::keyClick(kelte, Qt::Key_Return);
        settle();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("\"2026.03.14.03.02\""))) << dialogs.shown[0].toStdString();

        dialogs.shown.clear();
        typeOver(kelte, QStringLiteral("2026.03.05"));
        QTest::mouseClick(fizhat, Qt::LeftButton);
        settle();
        // A one-digit month is accepted, and Kész is pressed while this field still has focus, so
        // the value is taken without leaving the field.
        typeOver(fizhat, QStringLiteral("2026.3.20"));
        d.BitBtn1Click();
    };
    child<QPushButton>(w.get(), "BitBtn4")->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(stored("DATUM"), QStringLiteral("2026-03-05"));
    EXPECT_EQ(stored("TELJ_DAT"), QStringLiteral("2026-02-28"));
    EXPECT_EQ(stored("FIZ_HAT"), QStringLiteral("2026-03-20"));
    EXPECT_EQ(stored("RENDMOD"), QStringLiteral("R-12/B"));
}

TEST_F(InvoiceDatesTest, PaymentDateOnTheFinancePageIsTypedEmptiedAndShowsEmpty)
{
    showActive(w.get());
    child<QTabWidget>(w.get(), "PageControl1")->setCurrentIndex(1);
    auto* date = child<DateField>(w.get(), "DBE_teljesitve");
    EXPECT_EQ(date->text(), QString()) << "no payment date: empty, never NULL or 1899";
    // With no payment date, Alt+Down opens the calendar at the fixture's today.
    EXPECT_EQ(calendarOpensAt([&] { QTest::keyClick(date, Qt::Key_Down, Qt::AltModifier); }), QDate(2026, 3, 10));

    typeOver(date, QStringLiteral("2021.02.28"));
    ASSERT_TRUE(date->hasFocus());
    // Enter writes the date to mszkifej and sets CTELJESITVE to F, as the reads below show.
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_TRUE(w->isVisible()) << "Enter takes the date; it does not close the register";
    EXPECT_EQ(stored("TELJESITVE"), QStringLiteral("2021-02-28"));
    EXPECT_EQ(stored("CTELJESITVE"), QStringLiteral("F"));
    EXPECT_EQ(date->text(), QStringLiteral("2021.02.28"));
    EXPECT_EQ(calendarOpensAt([&] { QTest::keyClick(date, Qt::Key_F4); }), QDate(2021, 2, 28));

    typeOver(date, QStringLiteral("2021.02.30"));
    QTest::keyClick(date, Qt::Key_Return);
    // dialogs.shown was not cleared in this test, so the count of one relies on nothing having
    // been shown before.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("A befizetés napja nem érvényes: \"2021.02.30\"")))
        << dialogs.shown[0].toStdString();
    EXPECT_EQ(stored("TELJESITVE"), QStringLiteral("2021-02-28"));

    // Emptied: not paid.
    dialogs.shown.clear();
    typeOver(date, QString());
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
    // The query has no key filter because mszkifej holds only the seeded header.
    EXPECT_TRUE(db::Database::instance().scalar(QStringLiteral("SELECT TELJESITVE FROM mszkifej")).isNull());
    EXPECT_NE(stored("CTELJESITVE"), QStringLiteral("F"));
    EXPECT_EQ(date->text(), QString());
    // Even after the record is reloaded, the NULL date shows as empty text.
    w->reg()->refresh();
    EXPECT_EQ(date->text(), QString());
}

} // namespace
