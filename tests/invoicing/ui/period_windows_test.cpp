// The period dialog and the menu's list and report windows: the period arithmetic, typed
// months and quarters out of range, "Mégse", and the preview with its PDF.
#include "tests/invoicing/InvoiceFixture.h"
#include "LayoutChecks.h"
#include "ModalDialogs.h"
#include "PdfText.h"
#include "tests/core/ui/RegisterTestSupport.h"
#include "core/ui/RegisterWindow.h"
#include "core/ui/RegisterWindows.h"
#include "core/ui/ReportPreview.h"
#include "core/ui/Tdatumtolig.h"
#include "invoicing/ui/InvoiceListWindows.h"
#include <QAction>
#include <QTableView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>

using regtest::child;
using regtest::whenShown;

namespace {

// Wraps the single Tdatumtolig instance. SetUp takes the dialog and its year, month, quarter and
// date boxes, and the public helpers change a box and then call the handler the dialog runs for
// it, as a user's choice would.
class PeriodTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        // instance hands back the shared dialog; TearDown destroys it, so each test starts from a
        // newly built one.
        d = Tdatumtolig::instance(nullptr);
        ev = child<QComboBox>(d, "ev");
        honapok = child<QComboBox>(d, "honapok");
        negyedev = child<QComboBox>(d, "negyedev");
        tol = child<QLineEdit>(d, "Datumtol");
        ig = child<QLineEdit>(d, "Datumig");
    }
    void TearDown() override
    {
        // Previews are top-level windows that no test owns. They are gathered first and deleted
        // through QPointer, so one already deleted along with another becomes null, and deleting
        // null does nothing.
        QList<QPointer<ReportPreview>> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<ReportPreview*>(w))
                open << p;
        for (const QPointer<ReportPreview>& p : open)
            delete p.data();
        Tdatumtolig::destroyInstance();
        // Pairs with createLongLived in the customer-choice test, which opens the pick windows.
        registers::destroyLongLived();
        InvoiceTest::TearDown();
    }

public:
    // The period as the tests compare it: the two date boxes joined by " - ", each in
    // year.month.day form with dots.
    QString period() const { return tol->text() + QStringLiteral(" - ") + ig->text(); }
    // Sets the text as if typed, then runs evExit as leaving the box does; an invalid year gets a
    // message and keeps the period.
    void year(const QString& y)
    {
        ev->setEditText(y);
        d->evExit();
    }
    // Index 12 is the empty thirteenth item, which leaves the period as it is.
    void month(int index)
    {
        honapok->setCurrentIndex(index);
        d->honapokChange();
    }
    // The handler parses the typed text: a number or a full month name is taken, while an
    // abbreviation is refused.
    void typedMonth(const QString& text)
    {
        honapok->setEditText(text);
        d->honapokChange();
    }
    void quarter(int index)
    {
        negyedev->setCurrentIndex(index);
        d->negyedevChange();
    }
    // Takes an Arabic or a Roman numeral, as the cases show.
    void typedQuarter(const QString& text)
    {
        negyedev->setEditText(text);
        d->negyedevChange();
    }

protected:
    // Only visible previews count; one hidden but not yet deleted is left out.
    QList<ReportPreview*> previews() const
    {
        QList<ReportPreview*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<ReportPreview*>(w); p && p->isVisible())
                out << p;
        return out;
    }

    Tdatumtolig* d = nullptr;
    QComboBox *ev = nullptr, *honapok = nullptr, *negyedev = nullptr;
    QLineEdit *tol = nullptr, *ig = nullptr;
};

} // namespace

TEST_F(PeriodTest, StartsOnTheCurrentYearAndComputesYearsMonthsAndQuarters)
{
    // The dialog opens on the current year, with the whole year as the period.
    EXPECT_EQ(ev->currentText(), QStringLiteral("2026"));
    EXPECT_EQ(period(), QStringLiteral("2026.01.01 - 2026.12.31"));
    EXPECT_EQ(ev->itemText(0), QStringLiteral("2017"));
    EXPECT_EQ(honapok->itemText(0), QStringLiteral("01 Január"));
    EXPECT_EQ(honapok->itemText(11), QStringLiteral("12 December"));
    // The month list has a thirteenth, empty item after the twelve months.
    EXPECT_EQ(honapok->itemText(12), QString());
    EXPECT_EQ(negyedev->itemText(0), QStringLiteral("I.   Január     - Március"));
    EXPECT_EQ(negyedev->itemText(3), QStringLiteral("IV. Október  - December"));

    struct Case {
        const char* year;
        std::function<void(PeriodTest&)> choose;
        const char* expected;
    };
    // Each case sets its year first, so a month or quarter is computed in that year. February ends
    // on the 29th in the leap year and on the 28th in the year before it, and quarter index 3 runs
    // from October to December.
    const Case cases[] = {
        {"2024", [](PeriodTest&) {}, "2024.01.01 - 2024.12.31"},
        {"2024", [](PeriodTest& t) { t.month(1); }, "2024.02.01 - 2024.02.29"},
        {"2023", [](PeriodTest& t) { t.month(1); }, "2023.02.01 - 2023.02.28"},
        {"2024", [](PeriodTest& t) { t.month(11); }, "2024.12.01 - 2024.12.31"},
        {"2024", [](PeriodTest& t) { t.quarter(3); }, "2024.10.01 - 2024.12.31"},
        {"2024", [](PeriodTest& t) { t.quarter(2); }, "2024.07.01 - 2024.09.30"},
        {"2024", [](PeriodTest& t) { t.quarter(0); }, "2024.01.01 - 2024.03.31"},
        {"2024", [](PeriodTest& t) { t.typedMonth(QStringLiteral("4")); }, "2024.04.01 - 2024.04.30"},
        {"2024", [](PeriodTest& t) { t.typedMonth(QStringLiteral("november")); }, "2024.11.01 - 2024.11.30"},
        {"2024", [](PeriodTest& t) { t.typedQuarter(QStringLiteral("II")); }, "2024.04.01 - 2024.06.30"},
        {"2024", [](PeriodTest& t) { t.typedQuarter(QStringLiteral("3")); }, "2024.07.01 - 2024.09.30"},
    };
    for (const Case& c : cases) {
        year(QString::fromUtf8(c.year));
        c.choose(*this);
        EXPECT_EQ(period(), QString::fromUtf8(c.expected)) << c.expected;
    }
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();

    // Entering the year box by hand starts again from the whole current year.
    whenShown(
        [&](QWidget* m) {
            ev->setFocus(Qt::MouseFocusReason);
            EXPECT_EQ(ev->currentText(), QStringLiteral("2026"));
            EXPECT_EQ(period(), QStringLiteral("2026.01.01 - 2026.12.31"));
            // BitBtn2 closes the dialog, with ask returning false, as other tests show.
            child<QPushButton>(m, "BitBtn2")->click();
        },
        true);
    d->ask();
}

TEST_F(PeriodTest, MendedFault_YearListReachesTheCurrentYearAndTheSettingsYear)
{
    // Ten items: nine years back and the current one, which is last and chosen.
    ASSERT_EQ(ev->count(), 10);
    EXPECT_EQ(ev->itemText(9), QStringLiteral("2026"));
    EXPECT_EQ(ev->currentIndex(), 9) << "the current year is the list's chosen item";
    // Chosen from the list as a user does: the year before, then the arrow down to this year.
    ev->setFocus();
    // The arrow keys move through the list and recompute the period without calling evExit.
    QTest::keyClick(ev, Qt::Key_Up);
    EXPECT_EQ(period(), QStringLiteral("2025.01.01 - 2025.12.31"));
    QTest::keyClick(ev, Qt::Key_Down);
    EXPECT_EQ(ev->currentText(), QStringLiteral("2026"));
    EXPECT_EQ(period(), QStringLiteral("2026.01.01 - 2026.12.31"));

    // The year already changed to the next one: that year is offered too.
    Tdatumtolig::destroyInstance();
    // A settings year after the current one adds an eleventh item at the end, yet the dialog still
    // opens on the current year.
    settings().aktev = QStringLiteral("2027");
    d = Tdatumtolig::instance(nullptr);
    // The old dialog was destroyed, so every widget pointer is fetched again from the new one.
    ev = child<QComboBox>(d, "ev");
    ASSERT_EQ(ev->count(), 11);
    EXPECT_EQ(ev->itemText(10), QStringLiteral("2027"));
    EXPECT_EQ(ev->currentText(), QStringLiteral("2026"));
    honapok = child<QComboBox>(d, "honapok");
    negyedev = child<QComboBox>(d, "negyedev");
    tol = child<QLineEdit>(d, "Datumtol");
    ig = child<QLineEdit>(d, "Datumig");
}

TEST_F(PeriodTest, MendedFault_TypedMonthQuarterOrYearOutOfRangeGetsAMessageAndKeepsThePeriod)
{
    year(QStringLiteral("2024"));
    // Index 4 is the fifth month, so the period runs from its 1st to its 31st and is kept by every
    // refusal below.
    month(4);
    const QString may = QStringLiteral("2024.05.01 - 2024.05.31");
    ASSERT_EQ(period(), may);

    // Messages are compared by prefix. Each attempt must show exactly one message and leave the
    // period as it was.
    const struct {
        std::function<void(PeriodTest&)> type;
        const char* message;
    } cases[] = {
        {[](PeriodTest& t) { t.typedMonth(QStringLiteral("13")); }, "A hónap 1 és 12 közötti szám"},
        {[](PeriodTest& t) { t.typedMonth(QStringLiteral("0")); }, "A hónap 1 és 12 közötti szám"},
        {[](PeriodTest& t) { t.typedMonth(QStringLiteral("Máj")); }, "A hónap 1 és 12 közötti szám"},
        {[](PeriodTest& t) { t.typedQuarter(QStringLiteral("5")); }, "A negyedév 1 és 4"},
        {[](PeriodTest& t) { t.typedQuarter(QStringLiteral("V.")); }, "A negyedév 1 és 4"},
        {[](PeriodTest& t) { t.year(QStringLiteral("20x4")); }, "Az év négy számjegyű évszám legyen"},
        {[](PeriodTest& t) { t.year(QStringLiteral("202")); }, "Az év négy számjegyű évszám legyen"},
    };
    for (const auto& c : cases) {
        dialogs.shown.clear();
        c.type(*this);
        ASSERT_EQ(dialogs.shown.size(), 1) << c.message;
        EXPECT_TRUE(dialogs.shown.first().startsWith(QString::fromUtf8(c.message))) << dialogs.shown.first().toStdString();
        EXPECT_EQ(period(), may) << c.message;
    }
    // A month chosen while the year box holds no year says so and changes nothing.
    ev->setEditText(QStringLiteral("év"));
    dialogs.shown.clear();
    // Any month choice is refused while the year box holds text that is not a year.
    month(1);
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(period(), may);
    // The empty thirteenth month item does nothing.
    year(QStringLiteral("2024"));
    month(4);
    dialogs.shown.clear();
    month(12);
    EXPECT_EQ(period(), may);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(PeriodTest, EnterInAPeriodBoxAppliesWhatWasTypedAndKeepsTheDialogOpen)
{
    year(QStringLiteral("2024"));
    bool stillOpen = false;
    QString afterMonth, afterQuarter;
    whenShown(
        [&](QWidget* m) {
            // Keys go where the keyboard sends them: to the focused box.
            honapok->setFocus();
            honapok->lineEdit()->selectAll();
            // Keys go to the focused widget, which is the combo's line edit, as a real keyboard
            // would send them.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            afterMonth = period();
            negyedev->setFocus();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("IV"));
            // Return on the month box and Enter on the quarter box: both keys apply the typed
            // text.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
            afterQuarter = period();
            // Checked while the dialog is up: Enter applies the period but does not accept the
            // dialog.
            stillOpen = m->isVisible();
            child<QPushButton>(m, "BitBtn2")->click();
        },
        true);
    EXPECT_FALSE(d->ask());
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(afterMonth, QStringLiteral("2024.03.01 - 2024.03.31"));
    EXPECT_EQ(afterQuarter, QStringLiteral("2024.10.01 - 2024.12.31"));
}

// A real box takes the focus from the year box, which ends its editing a second time.
TEST_F(PeriodTest, MendedFault_JunkYearAndEnterSaysSoInOneBox)
{
    year(QStringLiteral("2024"));
    // Real message boxes take the focus from the year box, so the second end of editing the
    // comment above describes can happen.
    ModalDialogs modal;
    platform::setDialogs(&modal);
    // Restores the recording dialogs even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([this] { platform::setDialogs(&dialogs); });
    whenShown(
        [&](QWidget* m) {
            // The dialog must be the active window for the message box to take its focus.
            m->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(m));
            ev->setFocus();
            ev->lineEdit()->selectAll();
            QTest::keyClicks(ev->lineEdit(), QStringLiteral("20x5"));
            QTest::keyClick(ev->lineEdit(), Qt::Key_Return);
            // Gives a second end of editing time to show a second message, which the count below
            // would catch.
            QTest::qWait(50);
            child<QPushButton>(m, "BitBtn2")->click();
        },
        true);
    EXPECT_FALSE(d->ask());
    ASSERT_EQ(modal.shown.size(), 1) << modal.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(modal.shown.first().startsWith(QStringLiteral("Az év négy számjegyű évszám legyen")));
}

TEST_F(PeriodTest, OkRefusesDatesThatAreNoDatesOrRunBackwards)
{
    // In order: a day that February does not have, a thirteenth month, an empty start, and an end
    // before the start.
    const struct {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"2024.02.30", "2024.03.31", "A kezdő dátum nem érvényes"},
        {"2024.01.01", "2024.13.01", "A záró dátum nem érvényes"},
        {"", "2024.13.01", "A kezdő dátum nem maradhat üres."},
        {"2024.05.01", "2024.04.30", "A záró dátum nem lehet korábbi a kezdő dátumnál."},
    };
    for (const auto& c : cases) {
        tol->setText(QString::fromUtf8(c.from));
        ig->setText(QString::fromUtf8(c.to));
        dialogs.shown.clear();
        bool stillOpen = false;
        whenShown([&](QWidget* m) {
            // BitBtn3 is OK; a refused OK must leave the dialog open.
            child<QPushButton>(m, "BitBtn3")->click();
            stillOpen = m->isVisible();
            child<QPushButton>(m, "BitBtn2")->click();
        });
        EXPECT_FALSE(d->ask());
        EXPECT_TRUE(stillOpen) << c.message;
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown.first().startsWith(QString::fromUtf8(c.message))) << dialogs.shown.first().toStdString();
        // A refusal leaves the typed text as it is, so the user can correct it.
        EXPECT_EQ(tol->text(), QString::fromUtf8(c.from)) << "what was typed stays";
    }
}

TEST_F(PeriodTest, CustomerChoiceFillsCodeAndNameAndACancelKeepsIt)
{
    // Creates the register windows that the customer and product pick buttons open.
    registers::createLongLived(nullptr);
    auto* avkod = child<QLineEdit>(d, "Ed_avkod");
    whenShown([](QWidget* m) {
        adat->tugyfelek->locate(QStringLiteral("KOD"), QStringLiteral("V0002"));
        // Return on the pick window's grid takes its current row, which locate has just set.
        QTest::keyClick(static_cast<RegisterWindow*>(m)->grid(), Qt::Key_Return);
    });
    d->BitBtn_avkodClick();
    EXPECT_EQ(avkod->text(), QStringLiteral("V0002 Nagy Éva"));
    // Closing the pick window without a choice leaves the earlier customer in place.
    whenShown([](QWidget* m) { m->close(); });
    d->BitBtn_avkodClick();
    EXPECT_EQ(avkod->text(), QStringLiteral("V0002 Nagy Éva"));
    // customerText gives the same code and name that the box shows.
    EXPECT_EQ(d->customerText(), QStringLiteral("V0002 Nagy Éva"));

    auto* cikk = child<QLineEdit>(d, "Ed_cikkszamnev");
    whenShown([](QWidget* m) {
        adat->tcikktorzs->locate(QStringLiteral("KOD"), QStringLiteral("C0002"));
        QTest::keyClick(static_cast<RegisterWindow*>(m)->grid(), Qt::Key_Return);
    });
    d->BitBtn_cikknevClick();
    EXPECT_EQ(cikk->text(), QStringLiteral("C0002 Könyv"));
}

TEST_F(PeriodTest, MendedFault_MegseCancelsTheListAndOkPreviewsItForThePeriodShown)
{
    // An issued invoice inside the period, so the list has a row whose long code and gross the PDF
    // must show.
    db::Database::instance().exec(
        QStringLiteral("INSERT INTO mszkifej (KOD, kod_hosszu, AVKOD, AVNEV1, DATUM, TELJ_DAT, FIZMOD, SZAMLFT, AFA_ERTEK, "
                       "MINDOSSZESEN) VALUES ('2024-00007', '2024-00007/BSZ', 'V0001', 'Kovács és Társa Kft.', "
                       "'2024-05-06', '2024-05-06', 'Átutalás', 1000, 270, 1270)"));
    year(QStringLiteral("2024"));
    month(4);

    // BitBtn2 is Mégse: no list is built.
    whenShown([](QWidget* m) { child<QPushButton>(m, "BitBtn2")->click(); });
    listwindows::openInvoiceList(nullptr, invoicelists::Kind::Issued);
    EXPECT_TRUE(previews().isEmpty()) << "Mégse builds no list";
    whenShown([](QWidget* m) { m->close(); });
    listwindows::openTurnover(nullptr, turnover::Kind::Customers);
    EXPECT_TRUE(previews().isEmpty()) << "the close box is Mégse too";
    EXPECT_EQ(period(), QStringLiteral("2024.05.01 - 2024.05.31")) << "the dialog keeps its values";

    // BitBtn3 is OK: the list is built and opened as a preview.
    whenShown([](QWidget* m) { child<QPushButton>(m, "BitBtn3")->click(); });
    listwindows::openInvoiceList(nullptr, invoicelists::Kind::Issued);
    ASSERT_EQ(previews().size(), 1);
    ReportPreview* p = previews().first();
    EXPECT_EQ(p->objectName(), QStringLiteral("Tfpszamlaknyom"));

    // The preview saves the list as PDF without a printer.
    auto* save = p->findChild<QAction*>(QStringLiteral("mentes_pdf"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Mentés PDF-be"));
    ASSERT_TRUE(p->savePdf(path(QStringLiteral("lista.pdf"))));
    const QString text = pdfText(path(QStringLiteral("lista.pdf"))).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("2024.05.01 - 2024.05.31"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2024-00007/BSZ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Bruttó érték összesen: 1 270 Ft")));
    // Saving into a folder that does not exist returns false and shows a message.
    EXPECT_FALSE(p->savePdf(path(QStringLiteral("nincs/ilyen/mappa/lista.pdf"))));
    EXPECT_TRUE(dialogs.shown.last().startsWith(QStringLiteral("A PDF-fájl nem írható:")));

    whenShown([](QWidget* m) { child<QPushButton>(m, "BitBtn3")->click(); });
    listwindows::openTurnover(nullptr, turnover::Kind::Products);
    // The order of top-level widgets is not fixed, so the products preview may be at either end of
    // the list.
    ASSERT_EQ(previews().size(), 2);
    EXPECT_EQ(previews().last()->objectName() == QStringLiteral("Tftermekek_forgalma")
                  || previews().first()->objectName() == QStringLiteral("Tftermekek_forgalma"),
              true);
}

TEST_F(PeriodTest, MendedFault_CaptionAndLabelsWriteLongOAndUAsHungarianDoes)
{
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Állítsa be a lekérdezés kezdő és záró dátumát"));
    EXPECT_EQ(child<QLabel>(d, "Label_datumtol")->text(), QStringLiteral("Kezdő dátum: "));
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    // An empty list means nothing in the dialog is reported as cut off on screen.
    EXPECT_EQ(cutOnScreen(d), QStringList());
    d->hide();
}

// The period dialog, for review. Runs only when VARNOLT_SCREENSHOT_DIR names a folder.
TEST_F(PeriodTest, Screenshots)
{
    // Skipped unless the variable names a folder; the picture shows the second month of the
    // current year.
    const QString out = qEnvironmentVariable("VARNOLT_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "VARNOLT_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);
    year(QStringLiteral("2026"));
    month(1);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    QTest::qWait(200);
    EXPECT_TRUE(d->grab().save(out + QStringLiteral("/Tdatumtolig.png")));
    d->hide();
}
