/*
 * Widget tests of the forint invoice register window Teladasok and of the two dialogs it opens,
 * the item dialog Tszamlaimp1 and the storno dialog Tfstornoimp. In SetUp, WindowsTest writes one
 * open invoice, 2026-00001, with two items, and only then builds the window so that it reads them.
 * Most tests set itemDialogRunner or stornoDialogRunner to a lambda that receives the dialog the
 * register builds and drives it in place of a user. The test then checks the database and the
 * register once the button's handler returns. Messages go to the fixture's dialogs recorder, so
 * each test can state exactly which boxes appeared. whenShown and openEditor reach modal windows
 * and cell editors the way a user's keys would.
 */
#include "tests/invoicing/InvoiceFixture.h"
#include "ModalDialogs.h"
#include "core/models/DatasetModel.h"
#include "core/db/Schema.h"
#include "invoicing/WorkItemsModel.h"
#include "invoicing/InvoiceClosing.h"
#include "invoicing/ReportingRules.h"
#include "invoicing/ReportState.h"
#include "invoicing/ui/InvoiceWindows.h"
#include "invoicing/ui/Teladasok.h"
#include "invoicing/ui/Tszamlaimp1.h"
#include "invoicing/ui/Tfstornoimp.h"
#include <QLabel>
#include "core/platform/WorkDir.h"
#include "core/ui/RegisterWindow.h"
#include "core/ui/RegisterWindows.h"
#include <QAbstractItemModelTester>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QScopeGuard>
#include <functional>
#include <QAction>
#include "core/ui/DateField.h"
#include <QSqlQuery>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QHeaderView>
#include <QStyle>

class WindowsTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        // The empty third argument leaves LEZARVA blank, so the invoice is open; the items are 2 ×
        // 999 at rate 27 and 1 × 2000 at rate 5, a net of 3998.
        addHeader(QStringLiteral("2026-00001"), QDate(2026, 3, 2), {}, QStringLiteral("V0001"));
        addItem(QStringLiteral("2026-00001"), QStringLiteral("C0001"), 2, 999, 27);
        addItem(QStringLiteral("2026-00001"), QStringLiteral("C0002"), 1, 2000, 5);
        // The window is built after the rows exist, so its first read already finds the invoice
        // and its items.
        w = std::make_unique<Teladasok>();
    }
    void TearDown() override
    {
        // The window is destroyed before the fixture's own teardown runs.
        w.reset();
        InvoiceTest::TearDown();
    }
    // ASSERT macros can only be used in functions returning void, so a missing child is recorded
    // with EXPECT and null is returned to the caller.
    template <class T>
    T* child(QWidget* parent, const char* name)
    {
        T* c = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Runs `f` on the modal window that the next exec() shows.
    static void whenShown(std::function<void(QWidget*)> f)
    {
        // A zero-delay shot runs when the event loop next turns, which happens inside the next
        // exec(); by then the modal window is active. A failed ASSERT only leaves this lambda.
        QTimer::singleShot(0, [f] {
            QWidget* m = QApplication::activeModalWidget();
            ASSERT_NE(m, nullptr);
            f(m);
        });
    }
    // The item dialog shown and active, as the user has it: keys reach its focus widget.
    static bool showActive(Tszamlaimp1& d)
    {
        d.show();
        d.activateWindow();
        // qWaitForWindowActive returns false on timeout, which callers turn into an ASSERT.
        return QTest::qWaitForWindowActive(&d);
    }
    // Opens a cell's editor in the item grid as the user does; the editor has the focus
    // (null when none opened).
    static QWidget* openEditor(Tszamlaimp1& d, const QModelIndex& at)
    {
        QTableView* g = d.grid();
        g->setFocus();
        g->setCurrentIndex(at);
        // edit() opens the cell's delegate editor and gives it the focus; when no editor opens,
        // the focus stays on the grid, and that case is reported as null.
        g->edit(at);
        QWidget* editor = QApplication::focusWidget();
        return editor == g ? nullptr : editor;
    }
    std::unique_ptr<Teladasok> w;
};

TEST_F(WindowsTest, RegisterShowsItsControlsAndTheLastInvoice)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Kiállított belföldi számlák növekvő sorrendben"));
    const struct {
        const char* name;
        const char* text;
    } buttons[] = {
        {"BitBtn1", "Kilépés"},
        {"BitBtn2", "Új számla"},
        {"BitBtn_uj_masolva", "Új, másolva"},
        {"BitBtn4", "Javítja"},
        {"BitBtn3", "Számlázás"},
        {"BitBtn6", "Elönézet"},
        {"BitBtn9", "Bizonylat lezárása"},
        {"BitBtn_onkent", "Számla online feladása adóhatóság felé saját döntés alapján. "},
        {"Btn_status_ell", "Számla NAV státuszának lekérdezése"},
        {"BitBtn_stronozas_uj", "Stornózás"},
        {"BitBtn7", "Beérkezés törlése"},
        {"BitBtn8",
         "A sávval jelzett számlát beküldöttként kell kezelni mert manuálisan rögzitésre került és "
         "bekerült az adóhatóság rendszerébe (mfr)"},
    };
    // Every button is found by its object name, and its text must match to the character,
    // including the trailing space of BitBtn_onkent.
    for (const auto& b : buttons)
        EXPECT_EQ(child<QPushButton>(w.get(), b.name)->text(), QString::fromUtf8(b.text));
    auto* pages = child<QTabWidget>(w.get(), "PageControl1");
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Számlák"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Pénzügy"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("Adóhatóság adatszolgáltatás státusz ablak"));
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(w->Table1()->text(QStringLiteral("KOD")), QStringLiteral("2026-00001"));
    // Table2 follows Table1, so its two records are the items of the current invoice.
    EXPECT_EQ(w->Table2()->recordCount(), 2) << "the items of the current invoice";
    auto* model = w->headerModel();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Számlaszám"));
    // Column 9 of the header model shows the invoice date in dotted form.
    EXPECT_EQ(model->displayText(0, 9), QStringLiteral("2026.03.02"));
    QSet<QString> keys;
    // Every shortcut of every action is collected; a repeated key sequence fails at once, and 7
    // distinct ones are expected in all.
    for (QAction* a : w->shortcutActions())
        for (const QKeySequence& k : a->shortcuts()) {
            EXPECT_FALSE(keys.contains(k.toString())) << k.toString().toStdString();
            keys.insert(k.toString());
        }
    EXPECT_EQ(keys.size(), 7);
}

// Coming back to the register reads the invoices again only when something changed: an
// invoice added elsewhere is shown, an unchanged register of 300 000 invoices is not re-read.
TEST_F(WindowsTest, ActivationReadsTheRegisterAgainOnlyAfterAChange)
{
    auto& d = db::Database::instance();
    QStringList read;
    // The observer sees every statement run on the database; only reads from the header table are
    // kept.
    d.setStatementObserver([&](const QString& sql, const QVariantList&) {
        if (sql.contains(QLatin1String("FROM \"mszkifej\"")))
            read << sql;
    });
    // No header has changed since the window was built, so activation must not read the register
    // again.
    w->FormActivate();
    EXPECT_TRUE(read.isEmpty()) << read.join(QLatin1Char('\n')).toStdString();
    // The header is inserted behind the window's back; the next activation notices the change and
    // reads again, showing both invoices.
    addHeader(QStringLiteral("2026-00002"), QDate(2026, 3, 3));
    w->FormActivate();
    d.setStatementObserver({});
    EXPECT_FALSE(read.isEmpty());
    EXPECT_EQ(w->Table1()->recordCount(), 2);
    EXPECT_EQ(w->headerModel()->rowCount(), 2);
}

// The grids of the other pages show the current invoice once their page is chosen.
TEST_F(WindowsTest, OtherPagesGridsFollowTheCurrentInvoice)
{
    addHeader(QStringLiteral("2026-00002"), QDate(2026, 3, 3));
    w->FormActivate();
    w->Table1()->first();
    auto* pages = child<QTabWidget>(w.get(), "PageControl1");
    for (int page : {1, 2}) {
        // Choosing a page fills its grid: DBGrid3 lives on page 1 and DBGrid4 on page 2.
        pages->setCurrentIndex(page);
        auto* grid = child<QTableView>(w.get(), page == 1 ? "DBGrid3" : "DBGrid4");
        ASSERT_NE(grid->model(), nullptr);
        EXPECT_EQ(grid->model()->rowCount(), 2);
        EXPECT_EQ(grid->currentIndex().row(), 0);
        // Selecting row 1 in the page's grid moves Table1 to the same record; first() puts it back
        // before the next page is tried.
        grid->setCurrentIndex(grid->model()->index(1, 0));
        EXPECT_EQ(w->Table1()->pos(), 1) << page;
        w->Table1()->first();
    }
}

TEST_F(WindowsTest, StornoDialogShowsTheCancelledInvoiceAndCancelsOnEscapeAndTheCloseBox)
{
    // The header is closed, given a long code, totals, an order number and its dates, so the
    // storno dialog has values to show negated.
    db::Database::instance().exec(
        QStringLiteral("UPDATE mszkifej SET LEZARVA = 'L', kod_hosszu = '2026-00001/BSZ', SZAMLFT = 3998, AFA_ERTEK = 639.46, "
                       "RENDMOD = 'R-7', TELJ_DAT = '2026-03-01', FIZ_HAT = '2026-03-10'"));
    w->reg()->refresh();
    int shown = 0;
    w->stornoDialogRunner = [&](Tfstornoimp& d) {
        ++shown;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Bizonylat sztornózása"));
        QStringList labels;
        for (QLabel* l : d.findChildren<QLabel*>())
            labels << l->text();
        for (const char* text : {"Stornózandó számla sorszáma: ",
                                 "Stornó számla kelte:",
                                 "Eredet bizonylat",
                                 "Fizetés módja:",
                                 "Teljesités dátuma:",
                                 "Számla kelte:",
                                 "Fizetési határidő:",
                                 "Devizakód",
                                 "Árfolyam",
                                 "ÁFA alap:",
                                 "ÁFA:",
                                 "Bruttó értéke összesen",
                                 "Összesenek (dev)"})
            EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
        auto text = [&](const char* name) { return child<QLineEdit>(&d, name)->text(); };
        EXPECT_EQ(child<QLabel>(&d, "lbl_storno")->text(), QStringLiteral("2026-00001/BSZ"));
        EXPECT_EQ(text("CBMegrendeles"), QStringLiteral("R-7"));
        EXPECT_EQ(text("DBCfizmod"), QStringLiteral("Átutalás"));
        EXPECT_EQ(text("edavnev1"), QStringLiteral("Régi vevő"));
        EXPECT_EQ(text("Eddevizakod"), QStringLiteral("HUF"));
        EXPECT_EQ(text("Edarfolyam"), QStringLiteral("1"));
        // Amounts appear negated, with space-grouped thousands and a decimal comma; the VAT field
        // is padded with leading spaces. The total is 3998 + 639.46 = 4637.46, shown with the
        // currency code.
        EXPECT_EQ(text("Edalap"), QStringLiteral("-3 998,00"));
        EXPECT_EQ(text("Edafa"), QStringLiteral("  -639,46"));
        EXPECT_EQ(text("edmindosszesen"), QStringLiteral("-4 637,46 [HUF]"));
        // For this HUF invoice at rate 1, the separate forint fields and their label stay hidden.
        for (const char* hidden : {"edalap_ft", "Edafa_ft", "edmindosszesen_ft"})
            EXPECT_TRUE(child<QLineEdit>(&d, hidden)->isHidden()) << hidden;
        EXPECT_TRUE(child<QLabel>(&d, "lbl_osszesenek_ft")->isHidden());
        EXPECT_TRUE(child<QLineEdit>(&d, "DBCfizmod")->isReadOnly());
        for (const char* name : {"DBeteljdat", "DBeszamlakelte", "DBefizhat"})
            EXPECT_FALSE(child<DateField>(&d, name)->isEnabled()) << name;
        EXPECT_EQ(child<DateField>(&d, "DBeteljdat")->date(), QDate(2026, 3, 1));
        EXPECT_EQ(child<DateField>(&d, "DBeszamlakelte")->date(), QDate(2026, 3, 2));
        EXPECT_EQ(child<DateField>(&d, "DBefizhat")->date(), QDate(2026, 3, 10));
        EXPECT_EQ(child<DateField>(&d, "DBeszamlakelte_st")->date(), QDate(2026, 3, 10));
        auto* vevok = child<QPushButton>(&d, "BI_GradientButton1");
        EXPECT_EQ(vevok->text(), QStringLiteral("Vevők ->"));
        EXPECT_FALSE(vevok->isEnabled());
        EXPECT_EQ(child<QPushButton>(&d, "BitBtn_ok")->text(), QStringLiteral("&OK"));
        EXPECT_EQ(child<QPushButton>(&d, "BitBtn_megse")->text(), QStringLiteral("Megszakitás"));
        auto* m = d.grid()->model();
        ASSERT_EQ(m->rowCount(), 2);
        EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString(), QStringLiteral("0 ért."));
        // The first item appears as -2 × 999 = -1 998,00, and its quantity cannot be edited.
        EXPECT_EQ(m->data(m->index(0, WorkItemsModel::Mennyiseg)).toString(), QStringLiteral("-2"));
        EXPECT_EQ(m->data(m->index(0, WorkItemsModel::Ertek)).toString(), QStringLiteral("-1 998,00"));
        EXPECT_FALSE(m->flags(m->index(0, WorkItemsModel::Mennyiseg)) & Qt::ItemIsEditable);
        // The first run leaves by Escape and the second by the close box; either way the dialog
        // reports itself cancelled.
        if (shown == 1) {
            QTest::keyClick(&d, Qt::Key_Escape);
        } else {
            d.show();
            d.close();
        }
        EXPECT_TRUE(d.cancelled());
    };
    // After each cancelled dialog there is still one header with two items, and the register is
    // not left in edit mode.
    for (int i = 0; i < 2; ++i) {
        child<QPushButton>(w.get(), "BitBtn_stronozas_uj")->click();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet")), 2);
        EXPECT_FALSE(w->Table1()->isEditing());
    }
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST_F(WindowsTest, StornoThroughTheDialogThenItsDateThroughJavitja)
{
    // Only the closed flag and the long code are set here; the performance date stays empty, so
    // its field shows no text.
    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET LEZARVA = 'L', kod_hosszu = '2026-00001/BSZ'"));
    w->reg()->refresh();
    w->stornoDialogRunner = [&](Tfstornoimp& d) {
        d.show();
        // The dialog is made the active window so that the key clicks reach its focused date
        // field.
        QApplication::setActiveWindow(&d);
        EXPECT_EQ(child<DateField>(&d, "DBeteljdat")->text(), QString()) << "an invoice without the date";
        auto* date = child<DateField>(&d, "DBeszamlakelte_st");
        // Letters and an impossible day are refused; the text stays for correction.
        date->setFocus();
        // Each refused entry keeps its text for correction, leaves the date at its earlier value,
        // keeps the focus, and adds exactly one message, which takeFirst removes before the next
        // try.
        for (const char* typed : {"xÁ31", "2026.02.31"}) {
            date->selectAll();
            QTest::keyClicks(date, QString::fromUtf8(typed));
            QTest::keyClick(date, Qt::Key_Return);
            EXPECT_EQ(date->text(), QString::fromUtf8(typed));
            EXPECT_EQ(date->date(), QDate(2026, 3, 10)) << typed;
            EXPECT_TRUE(date->hasFocus()) << typed;
            ASSERT_EQ(dialogs.shown.size(), 1) << typed;
            EXPECT_TRUE(dialogs.shown.takeFirst().startsWith(QStringLiteral("A stornó számla kelte nem érvényes"))) << typed;
        }
        // A valid date followed by Return is taken, and the focus moves on to OK.
        date->selectAll();
        QTest::keyClicks(date, QStringLiteral("2026.03.11"));
        QTest::keyClick(date, Qt::Key_Return);
        EXPECT_TRUE(child<QPushButton>(&d, "BitBtn_ok")->hasFocus()) << "Enter in the storno date moves to OK";
        EXPECT_TRUE(d.isVisible());
        child<QPushButton>(&d, "BitBtn_ok")->click();
        EXPECT_FALSE(d.cancelled());
    };
    child<QPushButton>(w.get(), "BitBtn_stronozas_uj")->click();
    // The storno gets the next number, 2026-00002, with the typed date and two items of negative
    // quantity.
    EXPECT_EQ(w->Table1()->text(QStringLiteral("KOD")), QStringLiteral("2026-00002")) << "the register stands on the storno";
    EXPECT_EQ(db::Database::instance().scalar(QStringLiteral("SELECT DATUM FROM mszkifej WHERE KOD = '2026-00002'")).toString(),
              QStringLiteral("2026-03-11"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = '2026-00002' AND KESZLET < 0")), 2);
    ASSERT_EQ(dialogs.shown.size(), 1) << "the not-today warning";
    EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("nem a mai nap"))) << dialogs.shown[0].toStdString();

    // "Javítja" on the open storno: its own number, only the date.
    dialogs.shown.clear();
    // On an open storno, "Javítja" opens the storno dialog instead of the item dialog; the item
    // runner fails the test if it is ever reached.
    ASSERT_TRUE(w->Table1()->locate(QStringLiteral("KOD"), QStringLiteral("2026-00002")));
    w->itemDialogRunner = [](Tszamlaimp1&) { ADD_FAILURE() << "a storno is not modified through the item dialog"; };
    w->stornoDialogRunner = [&](Tfstornoimp& d) {
        EXPECT_EQ(child<QLabel>(&d, "lbl_storno")->text(), QStringLiteral("2026-00002/BSZ"));
        EXPECT_EQ(child<DateField>(&d, "DBeszamlakelte_st")->date(), QDate(2026, 3, 11));
        // The new date reaches both the header and both of its items.
        child<DateField>(&d, "DBeszamlakelte_st")->setDate(QDate(2026, 3, 10));
        d.BitBtn_okClick();
    };
    child<QPushButton>(w.get(), "BitBtn4")->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej WHERE DATUM = '2026-03-10' AND KOD = '2026-00002'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE DATUM = '2026-03-10' AND KOD = '2026-00002'")), 2);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();

    // Closed, it is refused like any closed invoice.
    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET LEZARVA = 'L'"));
    w->reg()->refresh();
    w->stornoDialogRunner = [](Tfstornoimp&) { ADD_FAILURE() << "a closed storno keeps its date"; };
    child<QPushButton>(w.get(), "BitBtn4")->click();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("A számla lezárva, nem módosítható.")});
}

// "Javítja" moving an open storno's date outside its neighbours' dates shows the one warning.
TEST_F(WindowsTest, StornoDateOutsideItsNeighboursWarnsOnce)
{
    addHeader(QStringLiteral("2026-00002"), QDate(2026, 3, 4));
    addHeader(QStringLiteral("2026-00003"), QDate(2026, 3, 6));
    // The STORNO field marks 2026-00002 as a storno, so "Javítja" opens the storno dialog for it.
    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET STORNO = '2026-00001/BSZ' WHERE KOD = '2026-00002'"));
    w->reg()->refresh();
    ASSERT_TRUE(w->Table1()->locate(QStringLiteral("KOD"), QStringLiteral("2026-00002")));
    w->stornoDialogRunner = [&](Tfstornoimp& d) {
        // The neighbours are 2026-00001 on 03.02 and 2026-00003 on 03.06, so 03.09 lies outside
        // them. The warning gives the range, and the date is still saved.
        child<DateField>(&d, "DBeszamlakelte_st")->setDate(QDate(2026, 3, 9));
        d.BitBtn_okClick();
    };
    child<QPushButton>(w.get(), "BitBtn4")->click();
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("Számlával keltével kapcsolatos észrevétel: \rSzámla kelte adat nem az "
                                         "előző és következő számla dátum tartományában van.\r\r2026.03.09 "
                                         "-> ( 2026.03.02 - 2026.03.06 )")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej WHERE KOD = '2026-00002' AND DATUM = '2026-03-09'")), 1);
}

TEST_F(WindowsTest, ClosingButtonsActOnTheCurrentInvoice)
{
    QStringList sent;
    // The reporting callback stands in for the tax authority. A Status query gets an empty
    // outcome. A send records "code/kind", stores the row, fixes and completes the report state,
    // and answers Done.
    w->sendOverride = [&sent] {
        return InvoiceClosing::Reporting{[&sent](const QString& kod, const QString& kind, ReportTrigger t) {
                                             if (t == ReportTrigger::Status)
                                                 return ReportOutcome{};
                                             sent << kod + "/" + kind;
                                             const QString key = kod + "/" + kind;
                                             db::Database::instance().exec(
                                                 "INSERT INTO nav_online_szamlak (szamlaszam) VALUES (?)", {key});
                                             ReportState::fix(InvoiceKind::ofCode(kind), kod, {});
                                             ReportState::setDone(key);
                                             return ReportOutcome{ReportOutcome::Kind::Done, QStringLiteral("Rendben"), {}};
                                         },
                                         {}};
    };
    // 2026: every invoice must be reported.
    child<QPushButton>(w.get(), "BitBtn9")->click();
    EXPECT_EQ(sent, QStringList{"2026-00001/BSZ"});
    EXPECT_EQ(w->Table1()->text("LEZARVA"), "L");
    EXPECT_EQ(w->Table1()->text("nav_status"), "Beküldve,OK");
    // The status check, BitBtn8 and BitBtn_onkent each answer with a box; only the last shown
    // message is checked.
    child<QPushButton>(w.get(), "Btn_status_ell")->click();
    EXPECT_EQ(dialogs.shown.last(), "A számla nem szerepel az online beküldöttek között.");
    child<QPushButton>(w.get(), "BitBtn8")->click();
    EXPECT_EQ(dialogs.shown.last(), "Ez a számla eletronikus beküldése már korábban rendben megtörtént.");
    child<QPushButton>(w.get(), "BitBtn_onkent")->click();
    EXPECT_TRUE(dialogs.shown.last().startsWith("\rEz az számla már korábban beküldésre került."));
}

TEST_F(WindowsTest, NewInvoiceByBarCodeFromTheRegisterSurvivesARestart)
{
    settings().logika2 = true;
    // With settings().logika2 on, the new invoice's lines come from the bar code field.
    w->itemDialogRunner = [this](Tszamlaimp1& d) {
        d.FormActivate();
        auto* scan = child<QLineEdit>(&d, "ed_vonalkod");
        d.entry().chooseBuyer([] {
            adat->tugyfelek->locate(QStringLiteral("kod"), QStringLiteral("V0002"));
            return adat->tugyfelek->currentRecord();
        }());
        // Each scan is handled as if Enter was pressed in the field. Afterwards row 1 holds C0002,
        // and the grid cursor stands in its quantity column.
        for (const char* code : {"5990000000017", "59ö123"}) {
            scan->setText(QString::fromUtf8(code));
            d.ed_vonalkodKeyPress();
        }
        EXPECT_EQ(d.model()->data(d.model()->index(1, WorkItemsModel::Cikk)).toString(), QStringLiteral("C0002"));
        EXPECT_EQ(d.grid()->currentIndex().column(), WorkItemsModel::Mennyiseg);
        child<QPushButton>(&d, "BitBtn1")->click();
    };
    child<QPushButton>(w.get(), "BitBtn2")->click();
    // "Kész" saved the new invoice as 2026-00002 with two items, and the register stands on it.
    EXPECT_EQ(w->Table1()->text(QStringLiteral("KOD")), QStringLiteral("2026-00002"));
    EXPECT_EQ(w->Table2()->recordCount(), 2);

    // Closing and reopening the working database from the fixture folder shows that the rows were
    // written to the file.
    db::Database::instance().close();
    db::Schema::openWorkingDatabase(dir->path());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = '2026-00002'")), 2);
    EXPECT_EQ(db::Database::instance().scalar(QStringLiteral("SELECT AVKOD FROM mszkifej WHERE KOD = '2026-00002'")).toString(),
              QStringLiteral("V0002"));
}

TEST_F(WindowsTest, MendedFault_ItemDialogCloseBoxIsMegsemAndACopyNeverTouchesItsSource)
{
    w->itemDialogRunner = [](Tszamlaimp1& d) {
        // The copy's rows are changed, a quantity of 7 in row 0 and a new line in row 2, before
        // the close box is used.
        d.FormActivate();
        d.entry().rows[0].KESZLET = 7;
        d.entry().rows[2].CIKKSZAM = QStringLiteral("C0001");
        d.entry().rows[2].KESZLET = 1;
        d.show();
        d.close();
        EXPECT_EQ(d.entry().mode(), InvoiceEditMode::Cancelled);
    };
    child<QPushButton>(w.get(), "BitBtn_uj_masolva")->click();
    // The cancelled copy leaves only the source: one header, its two items unchanged, and no row
    // with quantity 7.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = '2026-00001'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KESZLET = 7")), 0);
}

TEST_F(WindowsTest, ModifyThroughTheDialogAndTheClosedRefusal)
{
    w->itemDialogRunner = [](Tszamlaimp1& d) {
        d.FormActivate();
        ASSERT_TRUE(d.entry().buyer().has_value());
        d.model()->setData(d.model()->index(0, WorkItemsModel::Mennyiseg), QStringLiteral("3"));
        // setData rejects "12x" and returns false; the box for it is shown only after the event
        // loop runs.
        EXPECT_FALSE(d.model()->setData(d.model()->index(0, WorkItemsModel::Ar), QStringLiteral("12x")));
        QCoreApplication::processEvents(); // the refusal is shown once the grid is done
        d.model()->setData(d.model()->index(0, WorkItemsModel::Ar), QStringLiteral("1000,5"));
        // The price 1000,5 with quantity 3 gives 3 × 1000.5 + 2000 = 5001.5 as the saved total.
        d.BitBtn1Click();
    };
    child<QPushButton>(w.get(), "BitBtn4")->click();
    EXPECT_DOUBLE_EQ(db::Database::instance().scalar(QStringLiteral("SELECT SZAMLFT FROM mszkifej")).toDouble(), 5001.5);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("A(z) \"12x\" nem szám; a cella értéke nem változott.")});

    // The UPDATE closes the invoice; after the refresh, "Javítja" gives one refusal box.
    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET LEZARVA = 'L'"));
    w->reg()->refresh();
    dialogs.shown.clear();
    child<QPushButton>(w.get(), "BitBtn4")->click();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("A számla lezárva, nem módosítható.")});
}

// A new invoice or a copy the register refuses shows its one box and opens no item dialog.
TEST_F(WindowsTest, RefusedNewAndCopyShowOneBoxAndOpenNoDialog)
{
    w->itemDialogRunner = [](Tszamlaimp1&) { ADD_FAILURE() << "no item dialog after a refusal"; };
    // The last number cannot be read: no number follows it.
    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET KOD = '2026-0000x'"));
    w->reg()->refresh();
    for (const char* button : {"BitBtn2", "BitBtn_uj_masolva"}) {
        dialogs.shown.clear();
        child<QPushButton>(w.get(), button)->click();
        ASSERT_EQ(dialogs.shown.size(), 1) << button;
        EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("nem olvasható"))) << button;
        EXPECT_FALSE(w->Table1()->isEditing()) << button;
    }
    // With no invoice at all, Copy has nothing to copy and writes nothing.
    db::Database::instance().exec(QStringLiteral("DELETE FROM mszkifej"));
    w->reg()->refresh();
    dialogs.shown.clear();
    child<QPushButton>(w.get(), "BitBtn_uj_masolva")->click();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Nincs másolható számla.")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")), 0);
}

// What the item dialog's rules have to say reaches the user from the dialog, one box each:
// an unknown bar code, "Kész" without a buyer, and the warning of a buyer's incomplete address.
TEST_F(WindowsTest, ItemDialogShowsTheBoxesItsRulesGiveBack)
{
    addCustomer(QStringLiteral("V0003"), QStringLiteral("Cím nélkül"), {}, {}, 0);
    // An empty r_cimnev makes V0003's address incomplete.
    db::Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET r_cimnev = '' WHERE KOD = 'V0003'"));
    adat->tugyfelek->refresh();
    w->itemDialogRunner = [this](Tszamlaimp1& d) {
        d.show();
        d.FormActivate();
        auto* scan = child<QLineEdit>(&d, "ed_vonalkod");
        // An unknown code gives one box and clears the field for the next scan; the known code
        // afterwards adds no box.
        scan->setText(QStringLiteral("nincs ilyen"));
        d.ed_vonalkodKeyPress();
        EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Ismeretlen vonalkód.")});
        EXPECT_TRUE(scan->text().isEmpty());
        scan->setText(QStringLiteral("5990000000017"));
        d.ed_vonalkodKeyPress();
        EXPECT_EQ(dialogs.shown.size(), 1);

        dialogs.shown.clear();
        // Without a buyer, "Kész" is refused with one box, and the dialog stays open.
        child<QPushButton>(&d, "BitBtn1")->click();
        EXPECT_EQ(dialogs.shown, QStringList{ItemEntry::noBuyerMessage()});
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open for the buyer";

        dialogs.shown.clear();
        // A buyer with an incomplete address brings only the warning: the save goes on, the dialog
        // closes, and the header is stored with V0003.
        d.entry().chooseBuyer(customer(QStringLiteral("V0003")));
        child<QPushButton>(&d, "BitBtn1")->click();
        EXPECT_EQ(dialogs.shown, QStringList{ReportingRules::addressWarning()});
        EXPECT_FALSE(d.isVisible()) << "a warning stops nothing";
    };
    child<QPushButton>(w.get(), "BitBtn2")->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej WHERE KOD = '2026-00002' AND AVKOD = 'V0003'")), 1);
}

TEST_F(WindowsTest, ItemGridEnterChain)
{
    w->itemDialogRunner = [](Tszamlaimp1& d) {
        d.FormActivate();
        QTableView* g = d.grid();
        // Enter on the quantity skips the unit column to the price, and Enter on the price goes to
        // the next row's item column.
        g->setCurrentIndex(d.model()->index(0, WorkItemsModel::Mennyiseg));
        d.DBGrid1KeyDown(Qt::Key_Return);
        EXPECT_EQ(g->currentIndex().column(), WorkItemsModel::Ar) << "the unit column is skipped";
        d.DBGrid1KeyDown(Qt::Key_Return);
        EXPECT_EQ(g->currentIndex().row(), 1);
        EXPECT_EQ(g->currentIndex().column(), WorkItemsModel::Cikk);
        const int last = d.model()->rowCount() - 1;
        // Tab on the last row's price wraps to that row's item column, because there is no row
        // below it.
        g->setCurrentIndex(d.model()->index(last, WorkItemsModel::Ar));
        d.DBGrid1KeyDown(Qt::Key_Tab);
        EXPECT_EQ(g->currentIndex().row(), last);
        EXPECT_EQ(g->currentIndex().column(), WorkItemsModel::Cikk);
        d.BitBtn2Click();
    };
    child<QPushButton>(w.get(), "BitBtn4")->click();
    // The dialog was cancelled, so the items are unchanged.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet")), 2);
}

TEST_F(WindowsTest, ItemDialogControlsAndShortcuts)
{
    // A new header is begun here because the dialog is built on the register directly, without a
    // button; finishEdit ends that edit after BitBtn2Click.
    ASSERT_TRUE(w->reg()->beginNew());
    Tszamlaimp1 d(w->reg());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Belföldi számla karbantartása"));
    const QStringList titles = {
        "Ssz", "Cikk kiv.", "Megnevezése", "AFA", "0 é.", ">", "TEAOR", "Eladott.me.", "M.e.", "Eladási ár", "Nettó értéke"};
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(d.model()->headerData(i, Qt::Horizontal).toString(), titles[i]);
    // The grid always offers 80 rows, filled or blank.
    EXPECT_EQ(d.model()->rowCount(), 80);
    EXPECT_EQ(child<QPushButton>(&d, "BitBtn3")->text(), QStringLiteral("Vásárló ->"));
    EXPECT_EQ(child<QPushButton>(&d, "BitBtn1")->text(), QStringLiteral("Kész"));
    EXPECT_EQ(child<QPushButton>(&d, "BitBtn2")->text(), QStringLiteral("Mégsem"));
    EXPECT_EQ(child<QPushButton>(&d, "BBTmennyi")->text(), QStringLiteral("Értéke"));
    QSet<QString> keys;
    for (QAction* a : d.shortcutActions())
        for (const QKeySequence& k : a->shortcuts()) {
            EXPECT_FALSE(keys.contains(k.toString()));
            keys.insert(k.toString());
        }
    d.BitBtn2Click();
    w->reg()->finishEdit();
}

TEST_F(WindowsTest, EnterMovesAlongTheHeaderFieldsToTheGrid)
{
    w->itemDialogRunner = [this](Tszamlaimp1& d) {
        ASSERT_TRUE(showActive(d));
        // Enter walks the header fields in this order. The focus may land inside a field's own
        // child editor, hence isAncestorOf.
        const char* order[] = {"Dbe_rendmod", "DBcfizmod", "dbe_teljdat", "dbe_szamlakelte", "dbe_fizhat"};
        child<QWidget>(&d, order[0])->setFocus();
        for (int i = 1; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QWidget* f = QApplication::focusWidget();
            QWidget* want = child<QWidget>(&d, order[i]);
            EXPECT_TRUE(f == want || want->isAncestorOf(f)) << order[i];
        }
        // Enter on the last field puts the focus in the grid at the item column. Passing the
        // payment method leaves a modified invoice's date and mode as they were, and Escape in the
        // grid cancels.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d.grid());
        EXPECT_EQ(d.grid()->currentIndex().column(), WorkItemsModel::Cikk);
        EXPECT_EQ(d.entry().mode(), InvoiceEditMode::Modify);
        EXPECT_EQ(w->Table1()->date(QStringLiteral("DATUM")), QDate(2026, 3, 2))
            << "passing through the payment method keeps the date of a modified invoice";
        QTest::keyClick(d.grid(), Qt::Key_Escape);
        EXPECT_EQ(d.entry().mode(), InvoiceEditMode::Cancelled);
    };
    child<QPushButton>(w.get(), "BitBtn4")->click();
}

TEST_F(WindowsTest, EntryPointShowsTheRegisterModallyAndFreesIt)
{
    // The test's window is dropped so the entry point's own window is the only one open.
    w.reset();
    bool shown = false;
    // openForintInvoices shows the register modally, so the check runs inside its loop; eladasok
    // points to that window while it is shown and is null again once it has been closed and freed.
    QTimer::singleShot(0, [&] {
        auto* reg = qobject_cast<Teladasok*>(QApplication::activeModalWidget());
        shown = reg != nullptr && eladasok == reg;
        if (reg)
            reg->BitBtn1Click();
    });
    openForintInvoices(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(eladasok, nullptr);
}

TEST_F(WindowsTest, PaymentDateOnTheFinancePageMarksTheInvoicePaid)
{
    auto* date = child<DateField>(w.get(), "DBE_teljesitve");
    EXPECT_EQ(date->text(), QString()) << "no payment date yet";
    date->setFocus();
    QTest::keyClicks(date, QStringLiteral("2026.03.09"));
    // Return commits the payment date, which sets TELJESITVE and marks CTELJESITVE 'F'; column 7
    // of the register shows that mark.
    QTest::keyClick(date, Qt::Key_Return);
    QSqlQuery q = db::Database::instance().exec(QStringLiteral("SELECT TELJESITVE, CTELJESITVE FROM mszkifej"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("2026-03-09"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("F"));
    EXPECT_EQ(w->headerModel()->displayText(0, 7), QStringLiteral("F"));
}

TEST_F(WindowsTest, ItemModelPassesTheModelTester)
{
    QVector<WorkItem> rows(3);
    rows[0].CIKKSZAM = QStringLiteral("C0001");
    rows[0].KESZLET = 2;
    rows[0].EGYSEGAR = 10;
    WorkItemsModel m(&rows);
    // The tester checks the model's rules on every change, including reload(), and in Fatal mode
    // it aborts on the first violation.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // 2 × 10 gives 20,00; a blank row shows no value at all rather than zero.
    EXPECT_EQ(m.data(m.index(0, WorkItemsModel::Ertek)).toString(), QStringLiteral("20,00"));
    EXPECT_EQ(m.data(m.index(1, WorkItemsModel::Ertek)).toString(), QString()) << "blank rows show nothing";
    EXPECT_EQ(m.data(m.index(2, WorkItemsModel::Ssz)).toInt(), 2);
    m.reload();
}

TEST_F(WindowsTest, MendedFault_BuyerChoiceShowsThePickerButtonsAndPresetsTheSearchOnce)
{
    // The long-lived register windows are created for the test, and the scope guard destroys them
    // even when an ASSERT ends the test early.
    registers::createLongLived(nullptr);
    auto cleanup = qScopeGuard([] { registers::destroyLongLived(); });
    RegisterWindow* customers = registers::customersWindow();
    auto* button2 = child<QPushButton>(customers, "button2");
    auto* button3 = child<QPushButton>(customers, "button3");

    // New invoice: a search left over in the register is emptied.
    customers->search().setBetuk(QStringLiteral("V0002"));
    w->itemDialogRunner = [&](Tszamlaimp1& d) {
        d.FormActivate();
        whenShown([&](QWidget*) {
            // While the customer window is being used to choose a buyer, button2 reads "Kiválaszt"
            // and button3 is shown. After it closes, button2 goes back to "Bezárás" and button3 is
            // hidden.
            EXPECT_EQ(button2->text(), QStringLiteral("Kiválaszt"));
            EXPECT_FALSE(button3->isHidden());
            EXPECT_EQ(customers->search().betuk(), QString());
            button3->click();
        });
        d.BitBtn3Click();
        EXPECT_EQ(button2->text(), QStringLiteral("Bezárás"));
        EXPECT_TRUE(button3->isHidden());
        d.BitBtn2Click();
    };
    child<QPushButton>(w.get(), "BitBtn2")->click();

    // Modify: the first pick stands on the invoice's buyer, a later one no more.
    QStringList searches;
    w->itemDialogRunner = [&](Tszamlaimp1& d) {
        d.FormActivate();
        // On the first pick the search holds the invoice's buyer V0001. button2 takes V0002, and
        // the header's AVKOD follows at once. The second pick finds an empty search.
        whenShown([&](QWidget*) {
            searches << customers->search().betuk();
            adat->tugyfelek->locate(QStringLiteral("kod"), QStringLiteral("V0002"));
            button2->click();
        });
        d.BitBtn3Click();
        EXPECT_EQ(w->Table1()->text(QStringLiteral("AVKOD")), QStringLiteral("V0002"));
        whenShown([&](QWidget*) {
            searches << customers->search().betuk();
            button3->click();
        });
        d.BitBtn3Click();
        d.BitBtn2Click();
    };
    child<QPushButton>(w.get(), "BitBtn4")->click();
    EXPECT_EQ(searches, (QStringList{QStringLiteral("V0001"), QString()}));
}

TEST_F(WindowsTest, MendedFault_TabInAnOpenCellEditorActsAsEnter)
{
    // Tab in the quantity editor moves on to the price as Enter does; on the rate column Enter has
    // no next step, so the cursor stays.
    const struct {
        int column;
        const char* typed;
        int columnAfter;
    } cases[] = {
        {WorkItemsModel::Mennyiseg, "3", WorkItemsModel::Ar}, // quantity: on to the price
        {WorkItemsModel::Afa, "18", WorkItemsModel::Afa},     // Enter has nothing to do on the rate
    };
    for (const auto& c : cases) {
        w->itemDialogRunner = [&](Tszamlaimp1& d) {
            ASSERT_TRUE(showActive(d));
            d.FormActivate();
            QTableView* g = d.grid();
            const QModelIndex at = d.model()->index(0, c.column);
            QWidget* editor = openEditor(d, at);
            ASSERT_NE(editor, nullptr) << "an editor is open";
            // The rate column edits through a combo and the other columns through a line edit, so
            // both kinds are handled.
            if (auto* combo = qobject_cast<QComboBox*>(editor))
                combo->setCurrentText(QString::fromLatin1(c.typed));
            else if (auto* line = qobject_cast<QLineEdit*>(editor))
                line->setText(QString::fromLatin1(c.typed));
            QTest::keyClick(editor, Qt::Key_Tab);
            EXPECT_EQ(g->indexWidget(at), nullptr) << "the editor is closed";
            EXPECT_EQ(g->currentIndex().row(), 0);
            EXPECT_EQ(g->currentIndex().column(), c.columnAfter) << c.column;
            EXPECT_EQ(d.model()->data(at, Qt::EditRole).toString(), QString::fromLatin1(c.typed));
            d.BitBtn2Click();
        };
        child<QPushButton>(w.get(), "BitBtn4")->click();
    }
}

// The amounts read the same in the register's item grid, the item dialog's grid and its
// total fields, and a price typed the way they show it is taken.
TEST_F(WindowsTest, MendedFault_AmountsReadAndAreTypedWithGroupedThousandsEverywhere)
{
    // C0001 becomes 2.5 × 3250 = 8125, and the register's item grid shows it grouped: columns 2, 5
    // and 6.
    db::Database::instance().exec(QStringLiteral("UPDATE mktet SET EGYSEGAR = 3250, KESZLET = 2.5 WHERE CIKKSZAM = 'C0001'"));
    w->reg()->refresh();
    auto* items = static_cast<db::DatasetModel*>(w->itemGrid()->model());
    int row = -1;
    for (int r = 0; r < items->rowCount(); ++r)
        if (items->displayText(r, 0) == QStringLiteral("C0001"))
            row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(items->displayText(row, 2), QStringLiteral("2,5"));
    EXPECT_EQ(items->displayText(row, 5), QStringLiteral("3 250,00"));
    EXPECT_EQ(items->displayText(row, 6), QStringLiteral("8 125,00"));

    w->itemDialogRunner = [&](Tszamlaimp1& d) {
        ASSERT_TRUE(showActive(d));
        d.FormActivate();
        QAbstractItemModel* m = d.model();
        int line = -1;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->data(m->index(r, WorkItemsModel::Cikk)).toString() == QStringLiteral("C0001"))
                line = r;
        ASSERT_GE(line, 0);
        EXPECT_EQ(m->data(m->index(line, WorkItemsModel::Mennyiseg)).toString(), QStringLiteral("2,5"));
        EXPECT_EQ(m->data(m->index(line, WorkItemsModel::Ar)).toString(), QStringLiteral("3 250,00"));
        EXPECT_EQ(m->data(m->index(line, WorkItemsModel::Ertek)).toString(), QStringLiteral("8 125,00"));
        // BBTmennyiClick recomputes the totals: 8125 + 2000 = 10125.
        d.BBTmennyiClick();
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edalap"))->text(), QStringLiteral("10 125,00"));

        // "1 250,5" typed into the price cell, as a user does, and Enter.
        const QModelIndex at = m->index(line, WorkItemsModel::Ar);
        QWidget* editor = openEditor(d, at);
        ASSERT_NE(editor, nullptr) << "an editor is open";
        auto* line_edit = qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(line_edit, nullptr);
        EXPECT_EQ(line_edit->text(), QStringLiteral("3 250,00")) << "the editor starts from what the cell shows";
        line_edit->selectAll();
        // The price is typed in the grouped form the cell shows: 1250.5 × 2.5 = 3126.25, plus
        // 2000, makes 5126.25.
        QTest::keyClicks(editor, QStringLiteral("1 250,5"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(10);
        EXPECT_EQ(m->data(at).toString(), QStringLiteral("1 250,50"));
        d.BBTmennyiClick();
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edalap"))->text(), QStringLiteral("5 126,25"));
        // A cell shows fewer decimals than a value may have; Enter alone in its editor keeps them all.
        const QModelIndex qty = m->index(line, WorkItemsModel::Mennyiseg);
        // The cell shows three decimals (1,235), but the edit role holds the full value; writing
        // that back leaves 1.23456 untouched. The price is checked the same way with 0.1234567.
        ASSERT_TRUE(m->setData(qty, QStringLiteral("1,23456")));
        EXPECT_EQ(m->data(qty).toString(), QStringLiteral("1,235"));
        ASSERT_TRUE(m->setData(qty, m->data(qty, Qt::EditRole)));
        EXPECT_DOUBLE_EQ(d.entry().rows[line].KESZLET, 1.23456);
        ASSERT_TRUE(m->setData(at, QStringLiteral("0,1234567")));
        ASSERT_TRUE(m->setData(at, m->data(at, Qt::EditRole)));
        EXPECT_DOUBLE_EQ(d.entry().rows[line].EGYSEGAR, 0.1234567);
        // Quantity and price are set back before "Kész", so the stored total is 5126.25.
        ASSERT_TRUE(m->setData(qty, QStringLiteral("2,5")));
        ASSERT_TRUE(m->setData(at, QStringLiteral("1 250,5")));
        d.BitBtn1Click();
    };
    child<QPushButton>(w.get(), "BitBtn4")->click();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(
        db::Database::instance().scalar(QStringLiteral("SELECT EGYSEGAR FROM mktet WHERE CIKKSZAM = 'C0001'")).toDouble(),
        1250.5);
    EXPECT_DOUBLE_EQ(db::Database::instance().scalar(QStringLiteral("SELECT SZAMLFT FROM mszkifej")).toDouble(), 5126.25);
}

namespace {
// Every heading of a grid is shown whole, in the bold face of a highlighted heading.
void expectWholeHeadings(QTableView* g, const char* name)
{
    // The width is measured in the bold face with the style's header margin on both sides, so a
    // heading in the highlighted face still fits.
    QFont bold = g->horizontalHeader()->font();
    bold.setBold(true);
    const int margin = g->horizontalHeader()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, g->horizontalHeader());
    for (int i = 0; i < g->model()->columnCount(); ++i) {
        const QString title = g->model()->headerData(i, Qt::Horizontal).toString();
        EXPECT_GE(g->columnWidth(i), QFontMetrics(bold).horizontalAdvance(title) + 2 * margin)
            << name << " " << title.toStdString();
    }
}
// The name column takes the room the others leave: no empty stretch to the right.
void expectNamesFill(QTableView* g, int nameColumn)
{
    int total = 0;
    for (int i = 0; i < g->model()->columnCount(); ++i)
        total += g->columnWidth(i);
    // One pixel is allowed for rounding; the name column must take more than a third of the view.
    EXPECT_GE(total, g->viewport()->width() - 1);
    EXPECT_GT(g->columnWidth(nameColumn), g->viewport()->width() / 3);
}
} // namespace

TEST_F(WindowsTest, MendedFault_NoHeadingIsCutAndItemNamesTakeTheFreeRoom)
{
    w->resize(1180, 720);
    w->show();
    QTest::qWait(20);
    // The other pages' grids are filled when their page is chosen.
    auto* pages = child<QTabWidget>(w.get(), "PageControl1");
    for (const char* grid : {"DBGrid1", "DBGrid2", "DBGrid3", "DBGrid4"}) {
        // DBGrid3 is on page 1, DBGrid4 on page 2, and the others are on page 0.
        pages->setCurrentIndex(grid == QLatin1String("DBGrid3") ? 1 : grid == QLatin1String("DBGrid4") ? 2 : 0);
        QTest::qWait(20);
        auto* g = child<QTableView>(w.get(), grid);
        ASSERT_NE(g->model(), nullptr) << grid;
        expectWholeHeadings(g, grid);
    }
    pages->setCurrentIndex(0);
    expectNamesFill(w->itemGrid(), 1);
    w->itemDialogRunner = [&](Tszamlaimp1& d) {
        d.resize(1240, 760);
        d.show();
        QTest::qWait(20);
        expectWholeHeadings(d.grid(), "item dialog");
        expectNamesFill(d.grid(), WorkItemsModel::Nev);
        d.BitBtn2Click();
    };
    child<QPushButton>(w.get(), "BitBtn4")->click();
}

// The user's steps: a non-number typed into a quantity or price cell, Enter, the message
// box, OK. The box takes the focus from the open cell editor while the grid is still
// handling the Enter that committed it.
TEST_F(WindowsTest, MendedFault_NonNumberInAnItemCellAndEnterDoesNotCrash)
{
    // Real modal boxes replace the recorder, so the box really takes the focus from the cell
    // editor; the scope guard restores the recorder and the previous message handler.
    ModalDialogs modal;
    platform::setDialogs(&modal);
    // The view complains when it is handed an editor it has already let go of: the sign
    // of a box opened inside its commit, and the step before it touches a freed editor.
    static QStringList viewWarnings;
    viewWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (m.contains(QLatin1String("QAbstractItemView")))
            viewWarnings << m;
    });
    const auto restore = qScopeGuard([this, previous] {
        platform::setDialogs(&dialogs);
        qInstallMessageHandler(previous);
    });
    const struct {
        int column;
        const char* typed;
        Qt::Key key;
    } cases[] = {
        {WorkItemsModel::Mennyiseg, "abc", Qt::Key_Return},
        {WorkItemsModel::Ar, "12x", Qt::Key_Return},
        {WorkItemsModel::Mennyiseg, "12x", Qt::Key_Enter},
        {WorkItemsModel::Ar, "abc", Qt::Key_Tab},
    };
    for (const auto& c : cases) {
        modal.shown.clear();
        w->itemDialogRunner = [&](Tszamlaimp1& d) {
            ASSERT_TRUE(showActive(d));
            d.FormActivate();
            const QModelIndex at = d.model()->index(0, c.column);
            const QString before = d.model()->data(at, Qt::EditRole).toString();
            QWidget* editor = openEditor(d, at);
            ASSERT_NE(editor, nullptr) << "an editor is open";
            QTest::keyClicks(editor, QString::fromLatin1(c.typed));
            QTest::keyClick(editor, c.key);
            QTest::qWait(50); // the box comes and goes; deferred deletions run
            EXPECT_EQ(
                modal.shown,
                QStringList{
                    QStringLiteral("A(z) \"%1\" nem szám; a cella értéke nem változott.").arg(QString::fromLatin1(c.typed))});
            // The refused text leaves the cell's value as it was before editing.
            EXPECT_EQ(d.model()->data(at, Qt::EditRole).toString(), before) << c.typed;
            EXPECT_TRUE(d.isVisible());
            // The grid goes on working: a number is taken in the same cell.
            ASSERT_TRUE(showActive(d));
            editor = openEditor(d, at);
            ASSERT_NE(editor, nullptr);
            QTest::keyClicks(editor, QStringLiteral("4"));
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::qWait(10);
            double taken = 0;
            // parseNumber reads the cell's edit text back as a number, which must be 4.
            EXPECT_TRUE(WorkItemsModel::parseNumber(d.model()->data(at, Qt::EditRole).toString(), &taken));
            EXPECT_EQ(taken, 4);
            EXPECT_EQ(viewWarnings.join(QLatin1Char('\n')).toStdString(), "") << c.typed;
            d.BitBtn2Click();
        };
        child<QPushButton>(w.get(), "BitBtn4")->click();
    }
}

TEST_F(WindowsTest, MendedFault_CancelledCalendarKeepsTheDateItWasOpenedWith)
{
    const struct {
        bool accept;
        QDate expected;
    } cases[] = {{false, QDate(2026, 3, 2)}, {true, QDate(2026, 3, 20)}};
    for (const auto& c : cases) {
        w->itemDialogRunner = [&](Tszamlaimp1& d) {
            d.FormActivate();
            whenShown([&](QWidget* m) {
                auto* cal = m->findChild<QCalendarWidget*>();
                ASSERT_NE(cal, nullptr);
                cal->setSelectedDate(QDate(2026, 3, 20));
                auto* dlg = qobject_cast<QDialog*>(m);
                ASSERT_NE(dlg, nullptr);
                c.accept ? dlg->accept() : dlg->reject();
            });
            // BitBtn5Click opens the calendar as a modal dialog, which the whenShown callback
            // above closes.
            d.BitBtn5Click();
            EXPECT_EQ(child<DateField>(&d, "dbe_szamlakelte")->date(), c.expected) << c.accept;
            EXPECT_EQ(w->Table1()->date(QStringLiteral("DATUM")), c.expected) << c.accept;
            d.BitBtn2Click();
        };
        child<QPushButton>(w.get(), "BitBtn4")->click();
    }
}

TEST_F(WindowsTest, MendedFault_NavCategoryIsReadOnlyButStaysInTheEnterChain)
{
    w->itemDialogRunner = [this](Tszamlaimp1& d) {
        ASSERT_TRUE(showActive(d));
        auto* kat = child<QComboBox>(&d, "nav_kategoria");
        // Arrow keys, End, a letter, Space, Alt+Down, a click and the wheel are all tried; none of
        // them changes the index or opens the list.
        kat->setCurrentIndex(0);
        kat->setFocus();
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_End, Qt::Key_U, Qt::Key_Space})
            QTest::keyClick(kat, k);
        QTest::keyClick(kat, Qt::Key_Down, Qt::AltModifier);
        QTest::mouseClick(kat, Qt::LeftButton);
        // A delta of -120 is one notch of the wheel downwards.
        QWheelEvent wheel(QPointF(5, 5),
                          kat->mapToGlobal(QPointF(5, 5)),
                          QPoint(),
                          QPoint(0, -120),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(kat, &wheel);
        EXPECT_EQ(kat->currentIndex(), 0);
        EXPECT_FALSE(kat->view()->isVisible()) << "no list to choose from";
        // Return still moves on to the performance date field.
        QTest::keyClick(kat, Qt::Key_Return);
        QWidget* f = QApplication::focusWidget();
        QWidget* want = child<QWidget>(&d, "dbe_teljdat");
        EXPECT_TRUE(f == want || want->isAncestorOf(f));
        d.BitBtn2Click();
    };
    child<QPushButton>(w.get(), "BitBtn4")->click();
}

// A save that fails keeps the item dialog open with everything typed; nothing is written,
// and "Kész" saves it once the cause is gone.
TEST_F(WindowsTest, MendedFault_UnwritableWorkFileKeepsTheDialogOpenUntilItSaves)
{
    // A folder with the name of the temporary work file stops the file from being written next to
    // the old one.
    const QString blocker = platform::workPath(QStringLiteral("mktetwork.tmp.dbf"));
    w->itemDialogRunner = [&](Tszamlaimp1& d) {
        d.show();
        d.FormActivate();
        d.model()->setData(d.model()->index(0, WorkItemsModel::Mennyiseg), QStringLiteral("5"));
        // The work file is written beside the old one first; a folder in the way makes it fail.
        ASSERT_TRUE(QDir().mkpath(blocker));
        child<QPushButton>(&d, "BitBtn1")->click();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("A számla mentése nem sikerült")))
            << dialogs.shown[0].toStdString();
        EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("„Kész” gombbal újra menthető")));
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        EXPECT_EQ(d.entry().mode(), InvoiceEditMode::Modify);
        EXPECT_EQ(d.entry().rows[0].KESZLET, 5) << "what was typed is kept";
        // Nothing of the failed save is stored: no item with quantity 5, and the header total is
        // still 0.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KESZLET = 5")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej WHERE SZAMLFT <> 0")), 0) << "the header is not posted";

        ASSERT_TRUE(QDir(blocker).removeRecursively());
        child<QPushButton>(&d, "BitBtn1")->click();
        // The second "Kész" succeeds without a new box and closes the dialog.
        EXPECT_EQ(dialogs.shown.size(), 1);
        EXPECT_FALSE(d.isVisible());
    };
    child<QPushButton>(w.get(), "BitBtn4")->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = '2026-00001'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KESZLET = 5")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej WHERE SZAMLFT <> 0")), 1);
}

// A refused "Kész" dropped the blank rows with the lines of quantity 0: the grid then had no
// row left for the next item. Whatever refused the save (a work file that cannot be written,
// a database that cannot grow), the grid offers its blank rows again and the next item saves.
TEST_F(WindowsTest, MendedFault_RefusedSaveStillOffersAnEmptyRowForTheNextItem)
{
    auto& database = db::Database::instance();
    const QString blocker = platform::workPath(QStringLiteral("mktetwork.tmp.dbf"));
    const struct {
        const char* cause;
        std::function<void()> block;
        std::function<void()> unblock;
    } causes[] = {
        {"work file", [&] { ASSERT_TRUE(QDir().mkpath(blocker)); }, [&] { ASSERT_TRUE(QDir(blocker).removeRecursively()); }},
        {"full disk",
         [&] {
             // A note of 800 lines needs new pages, and capping max_page_count at the current page
             // count forbids them, so the database acts as if the disk were full.
             w->Table1()->setValue(QStringLiteral("MEGJEGYZES"), QStringLiteral("Szállítás a raktárból.\n").repeated(800));
             database.exec(QStringLiteral("PRAGMA max_page_count = %1")
                               .arg(database.scalar(QStringLiteral("PRAGMA page_count")).toLongLong()));
         },
         [&] { database.exec(QStringLiteral("PRAGMA max_page_count = 1073741823")); }},
    };
    // The invoice starts with two lines. Each round fills the first blank row, at index "lines",
    // with C0002 × 4, so after both rounds there are four lines, two of them with quantity 4.
    int lines = 2;
    for (const auto& c : causes) {
        SCOPED_TRACE(c.cause);
        dialogs.shown.clear();
        w->itemDialogRunner = [&](Tszamlaimp1& d) {
            d.show();
            d.FormActivate();
            c.block();
            child<QPushButton>(&d, "BitBtn1")->click();
            ASSERT_EQ(dialogs.shown.size(), 1);
            ASSERT_TRUE(d.isVisible());
            QAbstractItemModel* grid = d.grid()->model();
            // After a refused save the grid still has its 80 rows, and the last one is blank.
            ASSERT_EQ(grid->rowCount(), 80);
            EXPECT_EQ(grid->data(grid->index(lines, WorkItemsModel::Cikk)).toString(), QString()) << "an empty row";
            EXPECT_TRUE(d.entry().rows.back().isBlank());
            // The next item goes into the first empty row, as the user picks it there.
            ASSERT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), QStringLiteral("C0002")));
            ASSERT_EQ(d.entry().applyProduct(lines, *adat->tcikktorzs), QString());
            EXPECT_TRUE(grid->setData(grid->index(lines, WorkItemsModel::Mennyiseg), QStringLiteral("4")));
            c.unblock();
            child<QPushButton>(&d, "BitBtn1")->click();
            EXPECT_EQ(dialogs.shown.size(), 1);
            EXPECT_FALSE(d.isVisible());
        };
        child<QPushButton>(w.get(), "BitBtn4")->click();
        ++lines;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = '2026-00001'")), lines);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = '2026-00001' AND KESZLET = 4")), 2);
}

// A line's amount goes through the item work file: one it cannot hold is refused where it is
// typed, never found out at "Kész"; a large one it holds (the stock card's case) is kept.
TEST_F(WindowsTest, MendedFault_AnAmountTooLargeForALineIsRefusedWhereItIsTyped)
{
    w->itemDialogRunner = [&](Tszamlaimp1& d) {
        d.show();
        d.FormActivate();
        const QModelIndex price = d.model()->index(0, WorkItemsModel::Ar);
        const QModelIndex quantity = d.model()->index(0, WorkItemsModel::Mennyiseg);
        // Both values are out of range and are refused where they are typed, each with its own
        // box; the price keeps its earlier 999.
        EXPECT_FALSE(d.model()->setData(price, QStringLiteral("99 999 999 999 999")));
        EXPECT_FALSE(d.model()->setData(quantity, QStringLiteral("-1e13")));
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.shown.size(), 2);
        EXPECT_EQ(dialogs.shown[0],
                  QStringLiteral("Az egységár -999 999 999 999,99 és 999 999 999 999,99 között lehet.\rA beírt "
                                 "\"99 999 999 999 999\" ezért nem került a cellába."));
        EXPECT_EQ(d.entry().rows[0].EGYSEGAR, 999);
        // 1 500 000 000 is within range, so "Kész" saves it without any new box.
        EXPECT_TRUE(d.model()->setData(price, QStringLiteral("1 500 000 000")));
        child<QPushButton>(&d, "BitBtn1")->click();
        EXPECT_EQ(dialogs.shown.size(), 2);
    };
    child<QPushButton>(w.get(), "BitBtn4")->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE EGYSEGAR = 1500000000")), 1);
}

TEST_F(WindowsTest, MendedFault_FullDiskKeepsTheNewInvoiceOpenUntilItSaves)
{
    auto& database = db::Database::instance();
    w->itemDialogRunner = [&](Tszamlaimp1& d) {
        d.show();
        d.FormActivate();
        d.entry().chooseBuyer(customer(QStringLiteral("V0002")));
        ASSERT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), QStringLiteral("C0002")));
        ASSERT_EQ(d.entry().applyProduct(0, *adat->tcikktorzs), QString());
        // reload() lets the grid show the row that applyProduct filled.
        d.model()->reload();
        d.model()->setData(d.model()->index(0, WorkItemsModel::Mennyiseg), QStringLiteral("3"));
        // A long note needs pages of its own; the database file may not grow: the disk is full.
        w->Table1()->setValue(QStringLiteral("MEGJEGYZES"), QStringLiteral("Szállítás a raktárból.\n").repeated(800));
        database.exec(
            QStringLiteral("PRAGMA max_page_count = %1").arg(database.scalar(QStringLiteral("PRAGMA page_count")).toLongLong()));
        child<QPushButton>(&d, "BitBtn1")->click();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("Megtelt a lemez"))) << dialogs.shown[0].toStdString();
        EXPECT_TRUE(d.isVisible());
        // The failed save leaves the new header in edit mode, still with its buyer, and only the
        // fixture's header is in the table.
        EXPECT_TRUE(w->Table1()->isEditing()) << "the new header keeps its edit";
        EXPECT_EQ(w->Table1()->text(QStringLiteral("AVKOD")), QStringLiteral("V0002"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")), 1);

        // Room again.
        database.exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        child<QPushButton>(&d, "BitBtn1")->click();
        EXPECT_EQ(dialogs.shown.size(), 1);
        EXPECT_FALSE(d.isVisible());
    };
    child<QPushButton>(w.get(), "BitBtn2")->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej WHERE KOD = '2026-00002' AND AVKOD = 'V0002'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = '2026-00002' AND KESZLET = 3")), 1);
}

TEST_F(WindowsTest, MendedFault_UnreadableDatabaseStopsTheRegisterWithAMessage)
{
    w.reset();
    // With the header table gone, the entry point must report the failure in one box instead of
    // throwing, and leave eladasok null.
    db::Database::instance().exec(QStringLiteral("DROP TABLE mszkifej"));
    EXPECT_NO_THROW(openForintInvoices(nullptr));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("A belföldi számlák nem nyithatók meg.")));
    EXPECT_EQ(eladasok, nullptr);
}

TEST_F(WindowsTest, MendedFault_ReadErrorWhileFollowingTheGridSelectionEndsInTheErrorBox)
{
    addHeader(QStringLiteral("2026-00002"), QDate(2026, 3, 3));
    // The window is rebuilt after the second header, so its grid shows both rows.
    w = std::make_unique<Teladasok>();
    auto* grid = child<QTableView>(w.get(), "DBGrid2");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    // The items of the newly chosen invoice cannot be read.
    db::Database::instance().exec(QStringLiteral("ALTER TABLE mktet RENAME TO mktet_el"));
    dialogs.shown.clear();
    // Renaming the items table makes reading the selected invoice's items fail; the error reaches
    // one box naming the table, and the window stays enabled.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().contains(QStringLiteral("mktet"))) << dialogs.shown.first().toStdString();
    EXPECT_TRUE(w->isEnabled());
    // The table is renamed back so the fixture's teardown finds it.
    db::Database::instance().exec(QStringLiteral("ALTER TABLE mktet_el RENAME TO mktet"));
}
