#include "TestEnv.h"
#include "RegisterTestSupport.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/registers/CustomerRules.h"
#include "core/platform/ShowErrors.h"
#include "core/settings/Settings.h"
#include "core/ui/MemoEdit.h"
#include "core/ui/Pickers.h"
#include "core/ui/RegisterWindows.h"
#include "core/ui/RowEditRegister.h"
#include "core/ui/Tbevelaimp.h"
#include "core/ui/Tdolgozom.h"
#include "core/ui/Tfcikkimp.h"
#include "core/ui/Tfforaktar.h"
#include "core/ui/Tfugyfelek.h"
#include "core/ui/Tnaptar.h"
#include "core/ui/Tregisztracio2.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

using db::Database;

namespace {
using regtest::child;
using regtest::typeText;
using regtest::whenShown;

// Fixture for every test here; regtest::RegisterFixture provides adat, dialogs, dir and clock, and
// calls seed to fill the customers table.
class RegisterWindowTest : public regtest::RegisterFixture {
protected:
    // Three customers with codes 00001, 00002 and 00041, so a new customer is proposed as 00042.
    // The first two names both begin with "Kov", and their order by name is the reverse of their
    // order by code, because the space after "Kovács" sorts before "n". 00041 has no postcode,
    // city or address.
    void seed(Database& d) override
    {
        d.exec(QStringLiteral(
            "INSERT INTO ugyfelek (KOD, NEV1, IRSZAM, VAROS, CIM, r_cimnev) VALUES "
            "('00001','Kovácsné','6720','Szeged','Fő u. 1','Fő'),('00002','Kovács Kft.','1011','Budapest','Úri u. 2','Úri'),"
            "('00041','Szabó Bt.','','','','')"));
    }
    // Code of the dataset's current row, the value most checks compare.
    static QString kod(db::Dataset* ds) { return ds->text(QStringLiteral("KOD")); }
    // One press and release of a key on the widget that is given.
    static void key(QWidget* w, Qt::Key k) { QTest::keyClick(w, k); }
};

TEST_F(RegisterWindowTest, PickerDecidesByTheResultAfterACancelAndAfterAPick)
{
    // The long-lived customers window, which the picker reuses; it is kept here so that its search
    // state and buttons can be read after each pick returns.
    RegisterWindow* w = registers::customersWindow();
    // a pick: Enter on the preset row
    whenShown([](QWidget* m) { key(static_cast<RegisterWindow*>(m)->grid(), Qt::Key_Return); });
    // The preset code makes 00041 the current row, so the Enter scripted above picks it.
    const std::optional<db::Record> chosen = pickers::customer(QStringLiteral("00041"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->text(QStringLiteral("KOD")), QStringLiteral("00041")) << "the chosen row is given back";
    // A pick also leaves the shared customers dataset of adat on the chosen row.
    EXPECT_EQ(kod(adat->tugyfelek), QStringLiteral("00041"));
    // a cancel after a pick
    whenShown([](QWidget* m) { key(static_cast<RegisterWindow*>(m)->grid(), Qt::Key_Escape); });
    // Escape gives an empty optional.
    EXPECT_FALSE(pickers::customer());
    EXPECT_TRUE(w->search().cancelled());
    // a pick after a cancel: the leftover mark is not read as a cancel
    whenShown([](QWidget* m) { child<QPushButton>(m, "button2")->click(); });
    EXPECT_TRUE(pickers::customer());
    // the close box cancels as "Mégse"
    whenShown([](QWidget* m) { m->close(); });
    EXPECT_FALSE(pickers::customer());
    EXPECT_TRUE(w->search().cancelled());
    // "Mégse" shown for a picking caller
    whenShown([](QWidget* m) {
        // Inside a picking call, button3 is visible and button2 carries the caption passed as the
        // second argument.
        EXPECT_TRUE(child<QPushButton>(m, "button3")->isVisible());
        EXPECT_EQ(child<QPushButton>(m, "button2")->text(), QStringLiteral("Kiválaszt"));
        child<QPushButton>(m, "button3")->click();
    });
    // After the call returns, button2 reads the third argument's text and button3 is hidden again,
    // so the next non-picking use of the window looks as it should.
    EXPECT_FALSE(pickers::customer(QString(), QStringLiteral("Kiválaszt"), QStringLiteral("Bezárás")));
    EXPECT_EQ(child<QPushButton>(w, "button2")->text(), QStringLiteral("Bezárás"));
    EXPECT_TRUE(child<QPushButton>(w, "button3")->isHidden());
}

TEST_F(RegisterWindowTest, EnterPicksTheHighlightedFirstRowAndEscapeLeavesTheCursor)
{
    RegisterWindow* w = registers::productsWindow();
    whenShown([](QWidget* m) {
        auto* r = static_cast<RegisterWindow*>(m);
        // Selects the first row explicitly (column 1), so Enter is checked on a row that is
        // highlighted, not only on a row the dataset happens to stand on.
        r->grid()->setCurrentIndex(r->model()->index(0, 1));
        key(r->grid(), Qt::Key_Return);
    });
    EXPECT_TRUE(pickers::product());
    // Picking moves the shared products dataset of adat onto the first product.
    EXPECT_EQ(kod(adat->tcikktorzs), QStringLiteral("00001"));
    whenShown([](QWidget* m) {
        auto* r = static_cast<RegisterWindow*>(m);
        r->grid()->setCurrentIndex(r->model()->index(1, 1));
        key(r->grid(), Qt::Key_Escape);
    });
    EXPECT_FALSE(pickers::product());
    // The cancel does not move the dataset back: it stays on the second product where the cursor
    // was left.
    EXPECT_EQ(kod(w->dataset()), QStringLiteral("00002"));
}

TEST_F(RegisterWindowTest, TypingInTheGridSearchesAndTheWordFilterNarrows)
{
    whenShown([](QWidget* m) {
        auto* r = static_cast<RegisterWindow*>(m);
        // Letters typed into the grid gather in the betuk line edit and start a search; the grid's
        // current row follows the dataset position.
        typeText(r->grid(), QStringLiteral("Kov"));
        EXPECT_EQ(child<QLineEdit>(m, "betuk")->text(), QStringLiteral("Kov"));
        EXPECT_EQ(r->grid()->currentIndex().row(), r->dataset()->pos());
        // Both "Kov" names match, and 00002 is the one whose name comes first in name order.
        EXPECT_EQ(kod(r->dataset()), QStringLiteral("00002"));
        typeText(child<QLineEdit>(m, "mszuro"), QStringLiteral("kft"));
        // Return applies the word filter; "kft" matches "Kovács Kft." despite the different case,
        // so only one row is left.
        key(child<QLineEdit>(m, "mszuro"), Qt::Key_Return);
        EXPECT_EQ(r->model()->rowCount(), 1);
        child<QLineEdit>(m, "mszuro")->clear();
        // An empty filter applied with Return brings back all three seeded rows.
        key(child<QLineEdit>(m, "mszuro"), Qt::Key_Return);
        EXPECT_EQ(r->model()->rowCount(), 3);
        child<QRadioButton>(m, "vevonev")->click();
        // With the vevonev order chosen, the first row is the name that sorts first.
        EXPECT_EQ(r->model()->displayText(0, 1), QStringLiteral("Kovács Kft."));
        // Closing from inside the callback lets showCustomers return and the test end.
        r->Kilepes();
    });
    registers::showCustomers();
}

// The register windows live from the start, hidden; a move in their dataset while they are
// not on screen reads no rows ahead for them, and on screen only about a screenful.
TEST_F(RegisterWindowTest, RowsAreReadAheadOnlyForAGridOnScreen)
{
    // Adds 3000 products with codes 00010 to 03009 (i + 10, padded to five digits), so the dataset
    // holds far more rows than one read-ahead batch.
    Database::instance().exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
        "INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR) SELECT printf('%05d', i + 10), 'Termék ' || i, '27', i FROM n"));
    db::Dataset* ds = adat->tcikktorzs;
    // Refresh so that the dataset sees the inserted rows.
    ds->refresh();
    int rowsRead = 0;
    // Counts the rows read by id: each bound parameter of a cikktorzs statement with "WHERE id IN"
    // stands for one row. The lambda holds rowsRead by reference, so the observer is removed again
    // at the end of the test.
    Database::instance().setStatementObserver([&](const QString& sql, const QVariantList& params) {
        if (sql.contains(QLatin1String("cikktorzs")) && sql.contains(QLatin1String("WHERE id IN")))
            rowsRead += int(params.size());
    });
    ds->moveTo(2500);
    ds->moveTo(100);
    // Two far jumps with no window on screen stay within two batches of 128 rows.
    EXPECT_LE(rowsRead, 2 * 128) << "hidden";
    whenShown([&](QWidget* m) {
        auto* r = static_cast<RegisterWindow*>(m);
        // The count starts again, so only the rows read while the window is on screen are
        // measured.
        rowsRead = 0;
        typeText(r->grid(), QStringLiteral("02"));
        // 02000 is the smallest of the inserted codes that begins with "02".
        EXPECT_EQ(kod(ds), QStringLiteral("02000"));
        EXPECT_LE(rowsRead, 128) << "on screen";
        // The rows in sight were read through the statement counted here: a count of nothing
        // would only mean that the statement is worded otherwise now.
        const int inSight = r->grid()->viewport()->height() / r->grid()->verticalHeader()->defaultSectionSize();
        EXPECT_GE(rowsRead, inSight) << "on screen";
        // A window made so small that no row of its grid shows.
        r->grid()->setFixedHeight(r->grid()->horizontalHeader()->height());
        // Lets the new height take effect before the next search is measured.
        QApplication::processEvents();
        rowsRead = 0;
        // Clears the letters typed before, so "005" starts a new search instead of extending "02".
        r->search().setBetuk(QString());
        typeText(r->grid(), QStringLiteral("005"));
        // 00500 is the first code that begins with "005"; codes 00010 to 00499 do not.
        EXPECT_EQ(kod(ds), QStringLiteral("00500"));
        EXPECT_LE(rowsRead, 128) << "no row in sight";
        r->Kilepes();
    });
    registers::showProducts();
    // Removes the observer, whose lambda refers to a local that dies when the test returns.
    Database::instance().setStatementObserver({});
}

TEST_F(RegisterWindowTest, MendedFault_ADamagedPageGivesOneBoxNamingTheCauseForOneClick)
{
    auto& database = Database::instance();
    // Adds 3000 customers with codes U0001 to U3000. Their ids follow the three seeded rows, and
    // codes starting with a digit sort before "U", so code order and id order agree.
    database.exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                       "INSERT INTO ugyfelek (KOD, NEV1, CIM) SELECT printf('U%04d', i), 'Ügyfél ' || i || ' hosszú nevű cég', "
                       "'Fő utca ' || i FROM n"));
    // Everything that reads the customers table is taken down before the page is damaged and built
    // again afterwards.
    delete adat;
    adat = nullptr;
    registers::destroyLongLived();
    damageTablePage(QStringLiteral("ugyfelek"), 40);
    // A customer whose row lies on the damaged page.
    qint64 damaged = -1;
    // Probes ids 1 to 3003 one by one and keeps the first whose row throws a db::DbError when
    // read; that row is the one the click below must reach.
    for (qint64 id = 1; id <= 3003 && damaged < 0; ++id) {
        try {
            database.scalar(QStringLiteral("SELECT NEV1 FROM ugyfelek WHERE id = ?"), {id});
        } catch (const db::DbError&) {
            damaged = id;
        }
    }
    // The damage has to hit a row, or the test proves nothing.
    ASSERT_GT(damaged, 0);
    adat = new Tadat;
    registers::createLongLived(nullptr);
    whenShown([&](QWidget* m) {
        auto* r = static_cast<RegisterWindow*>(m);
        // The guard closes the register on every way out of the callback, ASSERT failures
        // included, so showCustomers returns.
        const auto close = qScopeGuard([r] { r->Kilepes(); });
        QTableView* grid = r->grid();
        // Codes and ids run in the same order: the row is found without reading the damaged page.
        const int row = int(damaged) - 1;
        grid->scrollTo(grid->model()->index(row, 0));
        QApplication::processEvents();
        // Only boxes caused by the click below are counted.
        dialogs.shown.clear();
        // Clicks the middle of the row's column-1 cell, which makes the register read that row.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
        // Two passes of the event loop, so that work queued by the click, and work queued by that
        // work, has run before the boxes are counted.
        QApplication::processEvents();
        QApplication::processEvents();
        // A single box; any extra box shows up joined in the failure message.
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("Az adatbázisfájl sérült"))) << dialogs.shown[0].toStdString();
    });
    registers::showCustomers();
}

// A row the database will not store must not keep the user in the register: leaving asks,
// "Nem" keeps the window and what was typed, "Igen" leaves without it. A database that takes
// no write (read-only here; a full disk alike) and a row a rule of the table refuses alike.
TEST_F(RegisterWindowTest, MendedFault_RegisterCanBeLeftWhenItsRowCannotBeStored)
{
    // One way of making the store fail: refuse is run after the edit has begun, allow undoes it,
    // and cause is the text the leave question has to begin with.
    struct Case {
        const char* name;
        const char* refuse;
        const char* allow;
        const char* cause;
    };
    const Case cases[] = {
        {"read-only", "PRAGMA query_only = 1", "PRAGMA query_only = 0", "Adatbázis hiba: Az adatbázis csak olvasható"},
        {"refused by a rule",
         "CREATE TRIGGER tilt BEFORE UPDATE ON ugyfelek BEGIN SELECT RAISE(ABORT, 'nem írható'); END",
         "DROP TRIGGER tilt",
         "Adatbázis hiba: nem írható"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.asked.clear();
        dialogs.shown.clear();
        db::Dataset* ds = adat->tugyfelek;
        // The first customer is put into editing with a new address before the window shows, so
        // leaving has to try to post the row.
        ds->first();
        ds->edit();
        ds->setValue(QStringLiteral("CIM"), QStringLiteral("Új utca 5."));
        // The refusal is switched on only after edit() and setValue(), so the edit itself still
        // succeeds.
        Database::instance().exec(QString::fromUtf8(c.refuse));
        bool stayed = false;
        whenShown([&](QWidget* m) {
            auto* r = static_cast<RegisterWindow*>(m);
            // Answers "Nem" to the leave question: the window must stay open and the dataset must
            // still be editing.
            dialogs.answers = {false};
            r->Kilepes();
            stayed = r->isVisible() && ds->isEditing();
            // Answers "Igen": the window is left without storing.
            dialogs.answers = {true};
            r->Kilepes();
            if (r->isVisible())
                r->done(QDialog::Rejected); // the test does not hang on a failure
        });
        // Blocks until the callback has closed the window.
        registers::showCustomers();
        // The database accepts writes again before the checks, so the scalar query and the next
        // case run against a working database.
        Database::instance().exec(QString::fromUtf8(c.allow));
        EXPECT_TRUE(stayed) << "No keeps the window and what was typed";
        // One question for each Kilepes; the boxes shown are printed if the count is wrong.
        ASSERT_EQ(dialogs.asked.size(), 2) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(dialogs.asked[0].startsWith(QString::fromUtf8(c.cause))) << dialogs.asked[0].toStdString();
        EXPECT_TRUE(dialogs.asked[0].endsWith(QStringLiteral("A beírt adatok nem menthetők. Kilép mentés nélkül?")));
        // The cause is given only in the question, never in a separate error box.
        EXPECT_TRUE(dialogs.shown.isEmpty());
        EXPECT_FALSE(ds->isEditing());
        // The stored address is still the seeded one.
        EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT CIM FROM ugyfelek WHERE KOD = '00001'")).toString(),
                  QStringLiteral("Fő u. 1"));
    }
}

TEST_F(RegisterWindowTest, MendedFault_ARefusedRowComesBackInItsDialogWithWhatWasTyped)
{
    // Every insert into the products table is refused until the nested callback below drops the
    // trigger.
    Database::instance().exec(
        QStringLiteral("CREATE TRIGGER tilt BEFORE INSERT ON cikktorzs BEGIN SELECT RAISE(ABORT, 'nem írható'); END"));
    auto* w = static_cast<Tfforaktar*>(registers::productsWindow());
    QString shownAgain;
    // Callback for the new-product dialog. The nested whenShown scripts the dialog that comes back
    // after the refused store.
    whenShown([&](QWidget* d) {
        auto* nev = child<QLineEdit>(d, "EditNEV");
        nev->selectAll();
        typeText(nev, QStringLiteral("Őszibarack"));
        whenShown([&](QWidget* again) {
            // Records what the returned dialog shows, then lets the second store through.
            shownAgain = child<QLineEdit>(again, "EditNEV")->text();
            Database::instance().exec(QStringLiteral("DROP TRIGGER tilt"));
            child<QPushButton>(again, "btenter")->click();
        });
        // The first confirm hits the trigger and brings the dialog back.
        child<QPushButton>(d, "btenter")->click();
    });
    w->BitBtn1Click();
    // The refusal produced exactly one box, with the trigger's message.
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Adatbázis hiba: nem írható")});
    EXPECT_EQ(shownAgain, QStringLiteral("Őszibarack"));
    // The row was stored under the next code after the two existing products, with the name typed
    // in the first dialog.
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT NEV FROM cikktorzs WHERE KOD = '00003'")).toString(),
              QStringLiteral("Őszibarack"));
}

TEST_F(RegisterWindowTest, NewProductIsSavedAndSurvivesARestart)
{
    auto* w = static_cast<Tfforaktar*>(registers::productsWindow());
    whenShown([](QWidget* d) {
        // A new product is proposed with the next free code and a VAT rate of 27.
        EXPECT_EQ(child<QLineEdit>(d, "EditKOD")->text(), QStringLiteral("00003"));
        EXPECT_EQ(child<QComboBox>(d, "DBCafa")->currentText(), QStringLiteral("27"));
        auto* nev = child<QLineEdit>(d, "EditNEV");
        nev->selectAll();
        typeText(nev, QStringLiteral("Szilva"));
        child<QPushButton>(d, "btenter")->click();
    });
    w->BitBtn1Click();
    EXPECT_EQ(kod(w->dataset()), QStringLiteral("00003"));

    // Tears down in order: windows, then adat, then the database connection, and reopens the
    // working database from the test's directory, so the checks below read what is on disk.
    registers::destroyLongLived();
    delete adat;
    Database::instance().close();
    db::Schema::openWorkingDatabase(dir->path());
    adat = new Tadat;
    registers::createLongLived(nullptr);
    db::Dataset* ds = registers::productsWindow()->dataset();
    ASSERT_TRUE(ds->locate(QStringLiteral("KOD"), QStringLiteral("00003")));
    EXPECT_EQ(ds->text(QStringLiteral("NEV")), QStringLiteral("Szilva"));
    // The dialog never set the unit or the quantity; both were filled with defaults when the row
    // was stored.
    EXPECT_EQ(ds->text(QStringLiteral("MEGYSEG")), QStringLiteral("Db"));
    EXPECT_EQ(ds->integer(QStringLiteral("KESZLET")), 1);
}

TEST_F(RegisterWindowTest, ProductWithoutNameOrRateIsNotSavedAndCancelLeavesNothing)
{
    auto* w = static_cast<Tfforaktar*>(registers::productsWindow());
    whenShown([this](QWidget* d) {
        child<QLineEdit>(d, "EditNEV")->clear();
        // Typing a character and deleting it with Backspace empties the name through key input, as
        // a user would.
        typeText(child<QLineEdit>(d, "EditNEV"), QStringLiteral("x"));
        QTest::keyClick(child<QLineEdit>(d, "EditNEV"), Qt::Key_Backspace);
        // An empty VAT rate as well, so one message lists both missing fields.
        child<QComboBox>(d, "DBCafa")->setEditText(QString());
        child<QPushButton>(d, "btenter")->click();
        // Confirming an incomplete product keeps the dialog open.
        EXPECT_TRUE(d->isVisible()) << "a product without a name or rate is not saved";
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_EQ(dialogs.shown.last(),
                  QStringLiteral("A megnevezés kitöltése kötelező.  \nAz ÁFA kitöltése kötelező. [0,5,18,27] "));
        // Cancel is the way out of the dialog.
        child<QPushButton>(d, "btmegszakitas")->click();
    });
    w->BitBtn1Click();
    // Still the two products the test began with.
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT COUNT(*) FROM cikktorzs")).toInt(), 2);
    EXPECT_EQ(w->szerkesztesi_mod, RowEditMode::Cancelled);
}

TEST_F(RegisterWindowTest, BarCodeCleanupActsOnTheFieldWhereEnterWasPressed)
{
    auto* w = static_cast<Tfforaktar*>(registers::productsWindow());
    // Edits the first product through BitBtn2Click.
    w->dataset()->moveTo(0);
    whenShown([](QWidget* d) {
        // The third barcode edit is named cvonalkod2 and is stored in VONALKOD3.
        auto* third = child<QLineEdit>(d, "cvonalkod2");
        typeText(third, QStringLiteral("59ö12"));
        key(third, Qt::Key_Return);
        // Enter cleans the field: the "ö" typed in the middle becomes "0", as the expected 59012
        // shows.
        EXPECT_EQ(third->text(), QStringLiteral("59012"));
        child<QPushButton>(d, "btenter")->click();
    });
    w->BitBtn2Click();
    EXPECT_EQ(w->dataset()->text(QStringLiteral("VONALKOD3")), QStringLiteral("59012"));
    // The first barcode field, where no Enter was pressed, stays empty.
    EXPECT_EQ(w->dataset()->text(QStringLiteral("VONALKOD")), QString());
}

TEST_F(RegisterWindowTest, DeletingAsksFirst)
{
    auto* w = static_cast<Tfforaktar*>(registers::productsWindow());
    // Answers are used one per question: the first delete is declined, the second accepted.
    dialogs.answers = {false, true};
    w->BitBtn4Click();
    EXPECT_EQ(w->dataset()->recordCount(), 2);
    w->BitBtn4Click();
    EXPECT_EQ(w->dataset()->recordCount(), 1);
    // Each delete asked the same question, with the same text.
    EXPECT_EQ(dialogs.asked, (QStringList{" Valoban akarja törölni az adatsort ?", " Valoban akarja törölni az adatsort ?"}));
}

TEST_F(RegisterWindowTest, CustomerDialogCancelAndConfirmAreEachTheirOwn)
{
    auto* w = static_cast<Tfugyfelek*>(registers::customersWindow());
    whenShown([](QWidget* d) {
        // A new customer is proposed as 00042, the next code after the seeded 00041.
        EXPECT_EQ(child<QLineEdit>(d, "DBEkod")->text(), QStringLiteral("00042"));
        typeText(child<QLineEdit>(d, "DBEnev"), QStringLiteral("Elvetett"));
        // Cancel drops the typed name; no row is added.
        child<QPushButton>(d, "btmegse")->click();
    });
    w->BitBtn1Click();
    EXPECT_EQ(w->dataset()->recordCount(), 3);
    whenShown([](QWidget* d) {
        typeText(child<QLineEdit>(d, "DBEnev"), QStringLiteral("Új Vevő"));
        typeText(child<QLineEdit>(d, "DBE_cimnev"), QStringLiteral("Váci"));
        typeText(child<QLineEdit>(d, "DBE_jelleg"), QStringLiteral("út"));
        typeText(child<QLineEdit>(d, "DBE_hazszam"), QStringLiteral("12"));
        // Joins the street name, kind and house number into the address field, separated by
        // spaces.
        child<QPushButton>(d, "BitBtn_cimegyben")->click();
        EXPECT_EQ(child<QLineEdit>(d, "DBEcim")->text(), QStringLiteral("Váci út 12"));
        typeText(child<QLineEdit>(d, "DBEadoszam"), QStringLiteral("12345676-1-42"));
        // The formal tax-number check marks the number as valid in DBCheckBox1.
        child<QPushButton>(d, "BitBtn_adoszam_ell_formai")->click();
        EXPECT_TRUE(child<QCheckBox>(d, "DBCheckBox1")->isChecked());
        // BitBtn1 puts "HU" and the first eight digits of the tax number into the edit named
        // DBEtelefon1; this value is stored as euadoszam.
        child<QPushButton>(d, "BitBtn1")->click();
        EXPECT_EQ(child<QLineEdit>(d, "DBEtelefon1")->text(), QStringLiteral("HU12345676"));
        // Confirms without a postcode or city; the dialog warns about the address and still
        // closes.
        child<QPushButton>(d, "btrendben")->click();
    });
    w->BitBtn1Click();
    EXPECT_EQ(dialogs.shown.last().left(27), QStringLiteral("Hiányos az ügyfél címadata.")) << "warned, closed anyway";
    ASSERT_TRUE(w->dataset()->locate(QStringLiteral("KOD"), QStringLiteral("00042")));
    EXPECT_EQ(w->dataset()->text(QStringLiteral("NEV1")), QStringLiteral("Új Vevő"));
    // The category was filled in along the way, by the formal check or by the store.
    EXPECT_EQ(w->dataset()->text(QStringLiteral("nav_kategoria")), QStringLiteral("BK Belföldi cég,válalkozás"));
    EXPECT_EQ(w->dataset()->text(QStringLiteral("euadoszam")), QStringLiteral("HU12345676"));
}

// The dialog's check stores the customer first; a store the database refuses is said in the
// error box and the dialog keeps what was typed.
TEST_F(RegisterWindowTest, CustomerDialogCheckThatCannotStoreSaysSoAndKeepsWhatWasTyped)
{
    auto* w = static_cast<Tfugyfelek*>(registers::customersWindow());
    whenShown([](QWidget* d) {
        typeText(child<QLineEdit>(d, "DBEnev"), QStringLiteral("Árvíztűrő Kft."));
        // The database turns read-only only for the check click, which has to store the customer
        // first.
        Database::instance().exec(QStringLiteral("PRAGMA query_only = 1"));
        child<QPushButton>(d, "BitBtn_adoszam_ell_formai")->click();
        Database::instance().exec(QStringLiteral("PRAGMA query_only = 0"));
        // The failed store keeps the name the user typed.
        EXPECT_EQ(child<QLineEdit>(d, "DBEnev")->text(), QStringLiteral("Árvíztűrő Kft."));
        child<QPushButton>(d, "btmegse")->click();
    });
    w->BitBtn1Click();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    // The first box reports the read-only database.
    EXPECT_TRUE(dialogs.shown.first().startsWith(QStringLiteral("Adatbázis hiba: Az adatbázis csak olvasható")))
        << dialogs.shown.first().toStdString();
    // The cancel afterwards leaves the three seeded customers.
    EXPECT_EQ(w->dataset()->recordCount(), 3);
}

// Clipboard data that reports no format at all.
class NoFormats : public QMimeData {
public:
    QStringList formats() const override { return {}; }
};

// Ctrl+V into a memo with an empty clipboard, or one that holds no text, leaves the memo
// as it was (Qt 6.4's plain-text edit crashes there); text on the clipboard is pasted.
TEST_F(RegisterWindowTest, MendedFault_PasteIntoAMemoWithAnEmptyClipboard)
{
    // Pastes into one memo in four cases: an empty clipboard, data with no format, HTML without
    // text/plain, and plain text. Only the last may change the memo.
    auto pasteInto = [](QPlainTextEdit* memo) {
        auto* m = qobject_cast<MemoEdit*>(memo);
        // Each memo must be a MemoEdit; the name of any other one is printed.
        ASSERT_NE(m, nullptr) << "every memo is a MemoEdit: " << memo->objectName().toStdString();
        // Disabled memos cannot be typed into, so there is nothing to check in them.
        if (!memo->isEnabled())
            return; // nothing to edit yet
        // Known text with the cursor at its end, so pasted text is appended and easy to compare.
        memo->setPlainText(QStringLiteral("Régi"));
        memo->moveCursor(QTextCursor::End);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        // An empty clipboard as the X11 clipboard hands it over: data without any format.
        QGuiApplication::clipboard()->setMimeData(new NoFormats);
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        auto* html = new QMimeData;
        html->setHtml(QStringLiteral("<b>x</b>"));
        html->removeFormat(QStringLiteral("text/plain"));
        QGuiApplication::clipboard()->setMimeData(html);
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        // Gives any delayed handling of the three pastes time to run before the text is compared.
        QTest::qWait(20);
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("Régi"));
        QGuiApplication::clipboard()->setText(QStringLiteral(" és új"));
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        // The plain-text paste is appended at the cursor.
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("Régi és új"));
        // Leaves an empty clipboard for the next memo and the tests that follow.
        QGuiApplication::clipboard()->clear();
    };
    // The register windows' memos, the customer and product dialogs', the settings dialog's.
    for (RegisterWindow* w :
         {registers::customersWindow(), registers::productsWindow(), registers::townsWindow(), registers::codesWindow()})
        for (QPlainTextEdit* memo : w->findChildren<QPlainTextEdit*>())
            pasteInto(memo);
    // One named day, so the named-days window has a current row.
    Database::instance().exec(QStringLiteral("INSERT INTO naptar1 (KOD, NEV) VALUES ('01.01', 'Fruzsina')"));
    // The named-days window and the settings dialog are built here directly and destroyed at the
    // end of their scope.
    Tnaptar naptar;
    for (QPlainTextEdit* memo : naptar.findChildren<QPlainTextEdit*>())
        pasteInto(memo);
    Tregisztracio2 settingsDialog;
    for (QPlainTextEdit* memo : settingsDialog.findChildren<QPlainTextEdit*>())
        pasteInto(memo);
    // The customer dialog's memos exist only while it is open, so they are reached through
    // whenShown.
    auto* customers = static_cast<Tfugyfelek*>(registers::customersWindow());
    whenShown([&](QWidget* d) {
        const auto memos = d->findChildren<QPlainTextEdit*>();
        // The customer dialog has two memos.
        EXPECT_EQ(memos.size(), 2);
        for (QPlainTextEdit* memo : memos)
            pasteInto(memo);
        child<QPushButton>(d, "btmegse")->click();
    });
    customers->BitBtn1Click();

    // And every memo a form declares is one.
    for (const QFileInfo& form : QDir(QStringLiteral(VARNOLT_SOURCE_DIR "/forms")).entryInfoList({QStringLiteral("*.ui")})) {
        QFile f(form.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("class=\"QPlainTextEdit\"")) << form.fileName().toStdString();
    }
}

TEST_F(RegisterWindowTest, TownPickerFillsTheCustomerAndItsEscapeChangesNothing)
{
    auto* w = static_cast<Tfugyfelek*>(registers::customersWindow());
    // Customer 00001 has the postcode 6720.
    w->dataset()->locate(QStringLiteral("KOD"), QStringLiteral("00001"));
    whenShown([](QWidget* d) {
        // Escape in the town picker must leave the postcode as it was.
        whenShown([](QWidget* towns) { key(static_cast<RegisterWindow*>(towns)->grid(), Qt::Key_Escape); });
        child<QPushButton>(d, "btirszam")->click();
        EXPECT_EQ(child<QLineEdit>(d, "DBEirszam")->text(), QStringLiteral("6720"));
        whenShown([](QWidget* towns) {
            auto* r = static_cast<RegisterWindow*>(towns);
            // Typing "10" and Enter picks a town, and the customer's city and postcode are filled
            // from it.
            typeText(r->grid(), QStringLiteral("10"));
            key(r->grid(), Qt::Key_Return);
        });
        child<QPushButton>(d, "btirszam")->click();
        EXPECT_EQ(child<QLineEdit>(d, "DBEvaros")->text(), QStringLiteral("Budapest"));
        child<QPushButton>(d, "btrendben")->click();
    });
    // Opens the dialog for the current customer, 00001.
    w->BitBtn3Click();
    // The postcode of the chosen town was stored in the customer's row.
    EXPECT_EQ(w->dataset()->text(QStringLiteral("IRSZAM")), QStringLiteral("1011"));
}

TEST_F(RegisterWindowTest, CheckAllMarksAMalformedTaxNumberAndGoesOn)
{
    // A tax number with a letter in it for 00001 and a well-formed one for 00041.
    Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET ADOSZAM='12X45676' WHERE KOD='00001'"));
    Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET ADOSZAM='12345676-1-42' WHERE KOD='00041'"));
    auto* w = static_cast<Tfugyfelek*>(registers::customersWindow());
    w->dataset()->refresh();
    // Checks every customer. The malformed number is marked and the run goes on to the last row,
    // which ends with the closing box.
    w->BitBtn5Click();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("Az ellenőrzés befejeződött"));
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT nav_kategoria FROM ugyfelek WHERE KOD='00001'")),
              QVariant(QStringLiteral("?? Ismeretlen")));
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT adoszama_ervenyes FROM ugyfelek WHERE KOD='00041'")).toInt(), 1);
}

TEST_F(RegisterWindowTest, MendedFault_CheckAllIsTheFormalCheckAndAsksTheAuthorityNothing)
{
    // Every customer gets the same well-formed tax number.
    Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET ADOSZAM='12345676-2-41'"));
    // Turns the internet flag on and keeps its old value, so a call to the authority would be
    // possible if the check made one.
    const bool internet = std::exchange(settings().internet_elerheto, true);
    int asked = 0;
    // Replaces the authority query with a counter that answers Valid.
    customerrules::setTaxpayerQuery([&](const QString&) {
        ++asked;
        return customerrules::TaxpayerAnswer{customerrules::TaxpayerAnswer::Kind::Valid, QStringLiteral(" Minta"), {}};
    });
    // Restores the query and the flag however the test ends.
    auto reset = qScopeGuard([internet] {
        customerrules::setTaxpayerQuery({});
        settings().internet_elerheto = internet;
    });
    auto* w = static_cast<Tfugyfelek*>(registers::customersWindow());
    w->dataset()->refresh();
    child<QPushButton>(w, "BitBtn5")->click();
    // No query at all was made by the check of all customers.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Az ellenőrzés befejeződött")});
    // All three rows were marked valid by the formal check alone.
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT COUNT(*) FROM ugyfelek WHERE adoszama_ervenyes = 1")).toInt(), 3)
        << "the formal check still marks every well-formed number";
    // No answer from the authority was stored.
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT COUNT(*) FROM ugyfelek WHERE informacio_nav <> ''")).toInt(), 0);
}

// The busy window of the check at the authority, started from the modal customer register, is
// shown over the register (bound to it, so the register neither hides nor blocks it), and goes
// back to the main window afterwards.
TEST_F(RegisterWindowTest, MendedFault_BusyWindowOfTheCheckAtTheAuthorityIsOverTheModalRegister)
{
    // Valid, well-formed tax numbers, so the check at the authority has numbers to ask about.
    Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET ADOSZAM='12345676-2-41', adoszama_ervenyes = 1"));
    const bool internet = std::exchange(settings().internet_elerheto, true);
    QWidget mainWindow;
    mainWindow.show();
    Tdolgozom busy(&mainWindow);
    dolgozom = &busy;
    auto* w = static_cast<Tfugyfelek*>(registers::customersWindow());
    bool shown = false, overRegister = false;
    // Runs while the busy window is up: it records whether the busy window is visible and whether
    // the register's native window is its ancestor, transient links included.
    customerrules::setTaxpayerQuery([&](const QString&) {
        shown = busy.isVisible();
        overRegister = busy.windowHandle() && w->windowHandle()
            && w->windowHandle()->isAncestorOf(busy.windowHandle(), QWindow::IncludeTransients);
        return customerrules::TaxpayerAnswer{customerrules::TaxpayerAnswer::Kind::Valid, QStringLiteral(" Minta"), {}};
    });
    // Undoes the hook, the flag, the global and the register's modality so that later tests are
    // not affected.
    auto reset = qScopeGuard([&] {
        customerrules::setTaxpayerQuery({});
        settings().internet_elerheto = internet;
        dolgozom = nullptr;
        w->hide();
        w->setWindowModality(Qt::NonModal);
    });
    // Shows the customers register application-modal, as it is shown when it is opened from the
    // main window.
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    ASSERT_EQ(QApplication::activeModalWidget(), w);
    w->dataset()->refresh();
    w->BitBtn_adoszam_navellClick();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(overRegister) << "the busy window is bound to the modal register, not hidden under it";
    // The busy window is gone once the check returns.
    EXPECT_FALSE(busy.isVisible());

    // Shown from the main window alone, it belongs to the main window again.
    w->hide();
    // With the register hidden, the busy window is shown from the main window alone.
    busy.showText(QStringLiteral("Dolgozom"));
    EXPECT_EQ(busy.windowHandle()->transientParent(), mainWindow.windowHandle());
    // Hides the busy window again before the test ends.
    busy.finish();
}

TEST_F(RegisterWindowTest, MendedFault_CheckAllStoppedByAnErrorIsNotAnnouncedAsFinished)
{
    Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET ADOSZAM='12345676-2-41'"));
    // Every update of the customers table is refused, so the check of all rows stops at the first
    // row it stores.
    Database::instance().exec(
        QStringLiteral("CREATE TRIGGER tele BEFORE UPDATE ON ugyfelek BEGIN SELECT RAISE(ABORT, 'a lemez megtelt'); END"));
    auto* w = static_cast<Tfugyfelek*>(registers::customersWindow());
    w->dataset()->refresh();
    child<QPushButton>(w, "BitBtn5")->click();
    // Only the error box is shown; no box announces that the check finished.
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.shown.first().contains(QStringLiteral("a lemez megtelt"))) << dialogs.shown.first().toStdString();
}

TEST_F(RegisterWindowTest, NamedDaysShowTheWeekdayOfTheChosenYearAndRefuseANonYear)
{
    Database::instance().exec(QStringLiteral("DELETE FROM naptar1")); // the test's own days only
    Database::instance().exec(
        QStringLiteral("INSERT INTO naptar1 (KOD, NEV) VALUES ('02.29','Elemér'),('03.10','Ildikó'),('03.15','Kristóf')"));
    // A fixed clock, so the year and the day chosen below do not depend on when the test runs.
    clock.set(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    Tnaptar n;
    EXPECT_EQ(n.year(), 2024);
    // The current row is the day that matches the clock.
    EXPECT_EQ(n.dataset()->text(QStringLiteral("KOD")), QStringLiteral("03.15"));
    // Column 2 shows the weekday of each day in the chosen year; row 0 is the leap day and row 2
    // is today's day.
    EXPECT_EQ(n.model()->displayText(2, 2), QStringLiteral("Péntek"));
    EXPECT_EQ(n.model()->displayText(0, 2), QStringLiteral("Csütörtök"));
    auto* year = child<QComboBox>(&n, "cmbaktev");
    // Text that is not a year is refused with one box. The year and the combo box go back to the
    // year before.
    year->setEditText(QStringLiteral("20x5"));
    n.cmbaktevChanged();
    EXPECT_EQ(n.year(), 2024);
    EXPECT_EQ(year->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(dialogs.shown.size(), 1);
    year->setEditText(QStringLiteral("2025"));
    n.cmbaktevChanged();
    // In a year without the leap day, that row shows no weekday.
    EXPECT_EQ(n.model()->displayText(0, 2), QString());
    EXPECT_EQ(n.model()->displayText(2, 2), QStringLiteral("Szombat"));
}

TEST_F(RegisterWindowTest, NoShortcutRepeatsInARegister)
{
    // Checks the shortcuts of the customers and products registers.
    for (RegisterWindow* w : {registers::customersWindow(), registers::productsWindow()}) {
        QStringList keys;
        for (QAction* a : w->findChildren<QAction*>())
            if (!a->shortcut().isEmpty())
                keys << a->shortcut().toString();
        // Each of the two registers has exactly six actions with a shortcut, and no two of them
        // share a key sequence.
        EXPECT_EQ(keys.size(), 6);
        EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size()) << keys.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace

namespace {

TEST_F(RegisterWindowTest, NewProductAtTheTopOfTheCodesSaysSoAndWithNoCodeLeftCloses)
{
    Database::instance().exec(QStringLiteral("DELETE FROM cikktorzs"));
    // Fills the products table with every five-digit code from 00001 to 65000.
    Database::instance().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65000) "
                                             "INSERT INTO cikktorzs (KOD, NEV) SELECT printf('%05d', i), 'x' FROM n"));
    // Two more codes that begin with a letter, one upper-case and one lower-case.
    Database::instance().exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV) VALUES ('A9996','y'),('a9995','z')"));
    RegisterWindow* w = registers::productsWindow();
    w->dataset()->refresh();
    // A new product is asked for from inside the picker, so the register is the modal window when
    // the codes run out.
    whenShown([](QWidget* m) { static_cast<Tfforaktar*>(m)->BitBtn1Click(); });
    EXPECT_FALSE(pickers::product()) << "the register closes as cancelled";
    // One box announces the search for a gap in the codes, the second says that nothing can be
    // added.
    EXPECT_EQ(dialogs.shown,
              (QStringList{"Elérte a kódszámrendszer felső határát.\nLassú müködésű kódhézag keresés következik.",
                           "Nincs lehetőség uj tétel felvitelére.\nKérjen tanácsot a program szerzőjétől."}));
    // No row was added: 65000 + 2.
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT COUNT(*) FROM cikktorzs")).toInt(), 65002);
}

TEST_F(RegisterWindowTest, PriceThatIsNotANumberKeepsTheProductDialogOpen)
{
    auto* w = static_cast<Tfforaktar*>(registers::productsWindow());
    // Edits the second product.
    w->dataset()->moveTo(1);
    whenShown([this](QWidget* d) {
        auto* price = child<QLineEdit>(d, "Editeladar");
        price->selectAll();
        typeText(price, QStringLiteral("12x"));
        child<QPushButton>(d, "btenter")->click();
        // A price that is not a number keeps the dialog open and names the value in the box.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogs.shown.value(0), QStringLiteral("Nettó eladási egységár ( Ft): „12x” nem szám."));
        price->selectAll();
        // A comma decimal is accepted.
        typeText(price, QStringLiteral("1234,5"));
        child<QPushButton>(d, "btenter")->click();
    });
    w->BitBtn2Click();
    EXPECT_DOUBLE_EQ(w->dataset()->number(QStringLiteral("ELADAR")), 1234.5);
    // The gross price in column 5 is 1234.5 grown by 5 %, which is 1296.225, shown with two
    // decimals and a space between thousands.
    EXPECT_EQ(w->model()->displayText(1, 5), QStringLiteral("1 296,22")) << "1 296,225: a half, to the even fillér";
}

} // namespace

namespace {

// The product register keeps no price or quantity an invoice could not take: a price of
// 99 999 999 999 999 999 999 was stored as 1e20 and refused only when an invoice saved it.
TEST_F(RegisterWindowTest, MendedFault_ProductDialogRefusesAPriceOrQuantityAnInvoiceCannotTake)
{
    // Edits the second product; each case types one value into one edit.
    auto* w = static_cast<Tfforaktar*>(registers::productsWindow());
    w->dataset()->moveTo(1);
    const struct {
        const char* edit;
        const char* typed;
        const char* says; // empty: taken
    } cases[] = {
        {"Editeladar",
         "99 999 999 999 999 999 999",
         "Nettó eladási egységár ( Ft): „99 999 999 999 999 999 999” nem használható. Az egységár -999 999 999 999,99 és "
         "999 999 999 999,99 között lehet."},
        {"Editeladar",
         "-1 000 000 000 000",
         "Nettó eladási egységár ( Ft): „-1 000 000 000 000” nem használható. Az egységár -999 999 999 999,99 és "
         "999 999 999 999,99 között lehet."},
        {"edkeszlet",
         "1 000 000 000 000",
         "Min. eladási mennyiség: „1 000 000 000 000” nem használható. A mennyiség -999 999 999 999,999 és 999 999 999 999,999 "
         "között lehet."},
        {"Editeladar", "999 999 999 999,99", ""},
    };
    whenShown([&](QWidget* d) {
        for (const auto& c : cases) {
            dialogs.shown.clear();
            auto* edit = child<QLineEdit>(d, c.edit);
            // Focus and select-all, so the typed text replaces the field as it would for a user.
            edit->setFocus();
            edit->selectAll();
            typeText(edit, QString::fromUtf8(c.typed));
            // An empty message marks a value that must be taken: it is left in the field for the
            // confirm after the loop.
            if (*c.says == 0)
                continue;
            // Confirming an out-of-range value keeps the dialog open with exactly one box.
            child<QPushButton>(d, "btenter")->click();
            EXPECT_TRUE(d->isVisible()) << c.typed;
            EXPECT_EQ(dialogs.shown, QStringList{QString::fromUtf8(c.says)});
            edit->selectAll();
            // Puts back a valid value, so the next case meets only its own error.
            typeText(edit, QStringLiteral("1"));
        }
        child<QPushButton>(d, "btenter")->click();
    });
    w->BitBtn2Click();
    // The largest allowed price is stored exactly.
    EXPECT_EQ(w->dataset()->number(QStringLiteral("ELADAR")), 999'999'999'999.99);
    // Column 4 shows the net price with two decimals.
    EXPECT_EQ(w->model()->displayText(w->dataset()->pos(), 4), QStringLiteral("999 999 999 999,99"));
}

TEST_F(RegisterWindowTest, ProductDialogShowsAndTakesPricesAsTheGridShowsThem)
{
    auto* w = static_cast<Tfforaktar*>(registers::productsWindow());
    w->dataset()->moveTo(1);
    const QString kod = w->dataset()->text(QStringLiteral("KOD"));
    // Price and quantity are set directly in the database and read back with refresh and locate.
    Database::instance().exec(QStringLiteral("UPDATE cikktorzs SET ELADAR = 3250, KESZLET = 2.5 WHERE KOD = ?"), {kod});
    w->dataset()->refresh();
    w->dataset()->locate(QStringLiteral("KOD"), kod);
    const int row = w->dataset()->pos();
    // The grid shows the price with two decimals and a space between thousands.
    EXPECT_EQ(w->model()->displayText(row, 4), QStringLiteral("3 250,00"));
    whenShown([this](QWidget* d) {
        auto* price = child<QLineEdit>(d, "Editeladar");
        EXPECT_EQ(price->text(), QStringLiteral("3 250,00"));
        // The quantity is shown with as many decimals as it has, here one.
        EXPECT_EQ(child<QLineEdit>(d, "edkeszlet")->text(), QStringLiteral("2,5"));
        price->selectAll();
        // A price typed with a thousands space and a decimal comma is taken.
        typeText(price, QStringLiteral("1 250,5"));
        child<QPushButton>(d, "btenter")->click();
    });
    w->BitBtn2Click();
    // Saving raised no box; any that appeared are printed.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(w->dataset()->number(QStringLiteral("ELADAR")), 1250.5);
    EXPECT_DOUBLE_EQ(w->dataset()->number(QStringLiteral("KESZLET")), 2.5);
    EXPECT_EQ(w->model()->displayText(w->dataset()->pos(), 4), QStringLiteral("1 250,50"));

    // A price with more decimals than the grid shows is kept when the dialog is only looked at.
    Database::instance().exec(QStringLiteral("UPDATE cikktorzs SET ELADAR = 0.1234567 WHERE KOD = ?"), {kod});
    w->dataset()->refresh();
    w->dataset()->locate(QStringLiteral("KOD"), kod);
    // Confirms without touching anything, so the rounded text in the dialog must not be written
    // back over the stored value.
    whenShown([this](QWidget* d) { child<QPushButton>(d, "btenter")->click(); });
    w->BitBtn2Click();
    EXPECT_DOUBLE_EQ(Database::instance().scalar(QStringLiteral("SELECT ELADAR FROM cikktorzs WHERE KOD = ?"), {kod}).toDouble(),
                     0.1234567);
}

TEST_F(RegisterWindowTest, MendedFault_SettingsFieldsShowTheLongestValuesTheirColumnsHoldWhole)
{
    // Real values as long as the columns hold: name 50, address 40, bank account 40, IBAN 45.
    const QString words = QStringLiteral("Árvíztűrő Tükörfúrógép Kereskedelmi és Szolgáltató Korlátolt Felelősségű Társaság");
    const struct {
        const char* edit;
        const char* field;
        int chars;
    } fields[] = {
        {"DBEdit1", "TULAJDONOS", 50},
        {"DBEdit2", "TULAJDON1", 50},
        {"DBEdit6", "CIM", 40},
        {"DBEdit17", "BANK", 40},
        {"DBEdit21", "iban_code", 45},
    };
    // Leaves exactly one settings row, which the dialog edits.
    Database::instance().exec(QStringLiteral("DELETE FROM system"));
    Database::instance().exec(QStringLiteral("INSERT INTO system (TULAJDONOS) VALUES ('')"));
    for (const auto& f : fields)
        Database::instance().exec(QStringLiteral("UPDATE system SET \"%1\" = ?").arg(QString::fromLatin1(f.field)),
                                  {words.left(f.chars)});
    Tregisztracio2 d;
    d.show();
    QTest::qWait(20);
    for (const auto& f : fields) {
        auto* e = child<QLineEdit>(&d, f.edit);
        // The edit shows the whole stored value.
        ASSERT_EQ(e->text(), words.left(f.chars)) << f.field;
        const QMargins m = e->textMargins();
        // The room a line edit leaves for its text: its contents less the frame's and the text's margins.
        const int room =
            e->contentsRect().width() - m.left() - m.right() - 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
        // The rendered text fits inside that width.
        EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), room) << f.field;
    }
}

TEST_F(RegisterWindowTest, RowEditsOfAnEmptyRegisterWaitForANewRow)
{
    // Empties the towns table, so the register has no row.
    Database::instance().exec(QStringLiteral("DELETE FROM varosok"));
    auto* w = static_cast<RowEditRegister*>(registers::townsWindow());
    w->dataset()->refresh();
    // Closing the picker of an empty register gives an empty optional.
    whenShown([](QWidget* m) { static_cast<RegisterWindow*>(m)->Kilepes(); });
    EXPECT_FALSE(pickers::town()) << "an empty register has nothing to choose";
    auto* kod = child<QLineEdit>(w, "DBE_kod");
    EXPECT_FALSE(kod->isEnabled()) << "nothing to write into";
    // A new row enables the row edits.
    w->BitBtn1Click();
    ASSERT_TRUE(kod->isEnabled());
    typeText(kod, QStringLiteral("7100"));
    typeText(child<QLineEdit>(w, "DBE_nev"), QStringLiteral("Szekszárd"));
    whenShown([](QWidget* m) { static_cast<RegisterWindow*>(m)->Kilepes(); });
    // Leaving the picker posts the typed row and picks it.
    EXPECT_TRUE(pickers::town()) << "the new row is posted and chosen";
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT NEV FROM varosok WHERE KOD='7100'")),
              QVariant(QStringLiteral("Szekszárd")));
}

} // namespace

namespace {

// Typing into the named days' fields while the register holds no day: no box, nothing
// half-written; once there is a day, what is typed into its memo is kept.
TEST_F(RegisterWindowTest, MendedFault_TypingIntoAnEmptyNamedDaysRegisterSaysNothingAndLosesNothing)
{
    Database::instance().exec(QStringLiteral("DELETE FROM naptar1"));
    {
        Tnaptar n;
        n.show();
        // The window is made active and waited for, so the clicks and keys below reach it.
        QApplication::setActiveWindow(&n);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&n));
        auto* memo = child<QPlainTextEdit>(&n, "DBMemo1");
        // Clicks and types into the memo and both line edits; each is disabled while the register
        // holds no day.
        for (QWidget* field : {static_cast<QWidget*>(memo),
                               static_cast<QWidget*>(child<QLineEdit>(&n, "DBEdit2")),
                               static_cast<QWidget*>(child<QLineEdit>(&n, "DBEdit1"))}) {
            QTest::mouseClick(field, Qt::LeftButton);
            typeText(field, QStringLiteral("Árvíztűrő"));
            EXPECT_FALSE(field->isEnabled()) << "nothing to write into: " << field->objectName().toStdString();
        }
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
        // Nothing typed reached the memo.
        EXPECT_EQ(memo->toPlainText(), QString());
        EXPECT_FALSE(n.dataset()->isEditing());
        // Leaving shows no box either.
        n.Kilepes();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
    }
    // The typing wrote no row into the table.
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT COUNT(*) FROM naptar1")).toInt(), 0);

    // With one day present, the memo is enabled.
    Database::instance().exec(QStringLiteral("INSERT INTO naptar1 (KOD, NEV) VALUES ('03.10', 'Ildikó')"));
    Tnaptar again;
    again.show();
    QApplication::setActiveWindow(&again);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&again));
    auto* memo = child<QPlainTextEdit>(&again, "DBMemo1");
    ASSERT_TRUE(memo->isEnabled());
    // Clicks the memo's viewport, the widget that takes mouse input for a plain-text edit.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    typeText(memo, QStringLiteral("Köszöntő"));
    // Leaving posts the memo's text without a box.
    again.Kilepes();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT INFORMACIO FROM naptar1 WHERE KOD = '03.10'")).toString(),
              QStringLiteral("Köszöntő"));
}

} // namespace

namespace {

// A command that fails ends in one box at its own connection, clicked or triggered as a
// user does: an error that a connection let through would reach this test. The register
// stays open with its rows, and its next command runs.
TEST_F(RegisterWindowTest, RefusedDeletionEndsInOneBoxAndTheRegisterGoesOn)
{
    // One register to test: its window name, the function that opens it, its table, and how the
    // delete is started.
    struct Case {
        const char* window;
        RegisterWindow* (*open)();
        const char* table;
        bool byKey; // the Delete key of the grid's pop-up rather than the button
    } cases[] = {
        {"Tvarosok", &registers::townsWindow, "varosok", false},
        {"Tfugyfelek", &registers::customersWindow, "ugyfelek", false},
        {"Tfforaktar", &registers::productsWindow, "cikktorzs", true},
    };
    auto& d = Database::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const QString table = QString::fromLatin1(c.table);
        // Every delete on the case's table is refused until the trigger is dropped below.
        d.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'zárolva'); END").arg(table));
        RegisterWindow* w = c.open();
        // Shown non-modally, so the clicks below return right away.
        w->show();
        const int rows = w->dataset()->recordCount();
        ASSERT_GT(rows, 0);
        dialogs.shown.clear();
        // Answers yes to the delete question, so the delete reaches the database.
        dialogs.answers = {true};
        platform::userActionStarted();
        if (c.byKey) {
            QAction* remove = nullptr;
            // Finds the action of DBGrid1 bound to the Delete key.
            for (QAction* a : w->findChild<QTableView*>(QStringLiteral("DBGrid1"))->actions())
                if (a->shortcut() == QKeySequence(Qt::Key_Delete))
                    remove = a;
            ASSERT_NE(remove, nullptr);
            remove->trigger();
        } else {
            child<QPushButton>(w, "BitBtn4")->click();
        }
        // The refusal gives exactly one box, naming the trigger's message.
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join('|').toStdString();
        EXPECT_TRUE(dialogs.shown.at(0).contains(QStringLiteral("zárolva"))) << dialogs.shown.at(0).toStdString();
        EXPECT_TRUE(w->isVisible());
        // The register stays open, and neither the dataset nor the table lost a row.
        EXPECT_EQ(w->dataset()->recordCount(), rows);
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), rows);

        d.exec(QStringLiteral("DROP TRIGGER refuse"));
        dialogs.answers = {true};
        platform::userActionStarted();
        child<QPushButton>(w, "BitBtn4")->click();
        // The second delete succeeds and adds no box, so the count is still one.
        EXPECT_EQ(dialogs.shown.size(), 1) << "the next command runs without a box";
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), rows - 1);
        // Hidden, so the next case starts with this window off screen.
        w->hide();
    }
}

} // namespace
