/*
 * Drives the register windows as a user would, through the RegisterFixture helpers. whenShown
 * queues steps that run on the next window or dialog shown, so each test queues them before the
 * call that opens that window. Each register window's steps end with Kilepes, and the code after
 * the register call runs once they are done. restart closes the registers and reopens the working
 * database, so the checks at the end read only what was really stored.
 */
#include "TestEnv.h"
#include "RegisterTestSupport.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/db/Tadat.h"
#include "core/ui/RegisterWindows.h"
#include "core/ui/Tfforaktar.h"
#include "core/ui/Tfugyfelek.h"
#include "core/ui/Tnaptar.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using db::Database;

// What a user types into a register is stored on the record shown, whatever the order
// buttons, the word filter, "Új", the checks and the clicks on other rows do meanwhile.
namespace {
using regtest::child;
using regtest::typeText;
using regtest::whenShown;

class RegisterEditTest : public regtest::RegisterFixture {
protected:
    // Three customers whose highest code is 00041, so the next new customer gets 00042. Kovácsné
    // and Kovács Kft. are the two names matching "kov".
    void seed(Database& d) override
    {
        d.exec(QStringLiteral(
            "INSERT INTO ugyfelek (KOD, NEV1, IRSZAM, VAROS, CIM, r_cimnev) VALUES "
            "('00001','Kovácsné','6720','Szeged','Fő u. 1','Fő'),('00002','Kovács Kft.','1011','Budapest','Úri u. 2','Úri'),"
            "('00041','Szabó Bt.','7100','Szekszárd','Kör u. 3','Kör')"));
        d.exec(QStringLiteral("INSERT INTO varosok (KOD, NEV) VALUES ('7100','Szekszárd')"));
        d.exec(QStringLiteral("INSERT INTO itjsztj (KOD, NEV) VALUES ('47.11','Bolt')"));
        d.exec(QStringLiteral("DELETE FROM naptar1")); // the test's own days only
        d.exec(
            QStringLiteral("INSERT INTO naptar1 (KOD, NEV) VALUES ('03.09','Franciska'),('03.10','Ildikó'),('03.11','Szilárd')"));
    }
    // The program ends and starts again: only what was stored is seen.
    void restart()
    {
        // The registers close before the database does and open only after it is open again.
        closeRegisters();
        Database::instance().close();
        db::Schema::openWorkingDatabase(dir->path());
        openRegisters();
    }
    static QVariant stored(const QString& sql) { return Database::instance().scalar(sql); }
    static RegisterWindow* reg(QWidget* m) { return static_cast<RegisterWindow*>(m); }
    // Clicks the middle of column 1 of the row, then lets the window handle the click before the
    // next step.
    static void clickRow(RegisterWindow* r, int row)
    {
        QTableView* g = r->grid();
        const QRect rect = g->visualRect(r->model()->index(row, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
    }
    // The row highlighted in the grid.
    static QString selectedKod(RegisterWindow* r)
    {
        // Empty unless exactly one row is selected.
        const QModelIndexList rows = r->grid()->selectionModel()->selectedRows();
        return rows.size() == 1 ? r->model()->displayText(rows.first().row(), 0) : QString();
    }
    static int rowOf(RegisterWindow* r, const QString& kod)
    {
        for (int i = 0; i < r->model()->rowCount(); ++i)
            if (r->model()->displayText(i, 0) == kod)
                return i;
        // A missing code fails the test and gives -1.
        ADD_FAILURE() << "no row " << kod.toStdString();
        return -1;
    }
    static void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
};

// With the word filter on, the dialog's check stores the customer, which then leaves the
// filter; the check and what is typed afterwards still belong to that customer.
TEST_F(RegisterEditTest, MendedFault_CheckInTheCustomerDialogStaysOnItsCustomerWhenTheFilterDropsIt)
{
    // Steps for the next customer dialog: rename, type a valid-format tax number and run the
    // format check, which must tick the valid box. Then type a phone number and press OK.
    auto dialogSteps = [](const QString& name) {
        whenShown([name](QWidget* d) {
            auto* nev = child<QLineEdit>(d, "DBEnev");
            nev->selectAll();
            typeText(nev, name);
            typeText(child<QLineEdit>(d, "DBEadoszam"), QStringLiteral("12345676-1-42"));
            child<QPushButton>(d, "BitBtn_adoszam_ell_formai")->click();
            EXPECT_TRUE(child<QCheckBox>(d, "DBCheckBox1")->isChecked());
            EXPECT_EQ(child<QLineEdit>(d, "DBEnev")->text(), name) << "the dialog still shows its customer";
            typeText(child<QLineEdit>(d, "DBEtelefon"), QStringLiteral("555-1234"));
            child<QPushButton>(d, "btrendben")->click();
        });
    };
    whenShown([&](QWidget* m) {
        auto* w = static_cast<Tfugyfelek*>(m);
        // Enter applies the word filter, leaving Kovácsné and Kovács Kft.
        typeText(child<QLineEdit>(m, "mszuro"), QStringLiteral("kov"));
        enter(child<QLineEdit>(m, "mszuro"));
        ASSERT_EQ(w->model()->rowCount(), 2);
        // a new customer
        dialogSteps(QStringLiteral("Új Vevő"));
        child<QPushButton>(m, "BitBtn1")->click();
        // an existing one renamed so that the filter drops it
        clickRow(w, rowOf(w, QStringLiteral("00001")));
        dialogSteps(QStringLiteral("Nagy Bt."));
        child<QPushButton>(m, "BitBtn3")->click();
        w->Kilepes();
    });
    registers::showCustomers();

    restart();
    struct Row {
        const char* kod;
        const char* nev;
        const char* telefon;
        const char* kategoria;
        int ervenyes;
    };
    // The new customer got 00042 after 00041. Both dialog customers have the category and valid
    // flag the check set, and the phone typed after it. The other two are unchanged.
    const Row expected[] = {
        {"00001", "Nagy Bt.", "555-1234", "BK Belföldi cég,válalkozás", 1},
        {"00002", "Kovács Kft.", "", "", 0},
        {"00041", "Szabó Bt.", "", "", 0},
        {"00042", "Új Vevő", "555-1234", "BK Belföldi cég,válalkozás", 1},
    };
    QSqlQuery q = Database::instance().exec(QStringLiteral("SELECT KOD, NEV1, IFNULL(TELEFON,''), IFNULL(nav_kategoria,''), "
                                                           "IFNULL(adoszama_ervenyes,0) FROM ugyfelek ORDER BY KOD"));
    for (const Row& e : expected) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QString::fromUtf8(e.kod));
        EXPECT_EQ(q.value(1).toString(), QString::fromUtf8(e.nev)) << e.kod;
        EXPECT_EQ(q.value(2).toString(), QString::fromUtf8(e.telefon)) << e.kod;
        EXPECT_EQ(q.value(3).toString(), QString::fromUtf8(e.kategoria)) << e.kod;
        EXPECT_EQ(q.value(4).toInt(), e.ervenyes) << e.kod;
    }
    // No fifth row: each dialog stored one customer.
    EXPECT_FALSE(q.next());
}

// Order buttons, the word filter, "Új" and a search that re-orders keep what was typed.
TEST_F(RegisterEditTest, MendedFault_TypedTextSurvivesOrderFilterNewRowAndSearch)
{
    whenShown([&](QWidget* m) {
        auto* w = reg(m);
        auto* memo = child<QPlainTextEdit>(m, "DBMemo1");
        // an order button
        clickRow(w, rowOf(w, QStringLiteral("00002")));
        // Typed on 00002 before the order button re-sorts the rows.
        typeText(memo, QStringLiteral("rendezés előtt"));
        child<QRadioButton>(m, "vevonev")->click();
        // "Új" while ordered by name, then "Mégsem"
        clickRow(w, rowOf(w, QStringLiteral("00041")));
        typeText(memo, QStringLiteral("új előtt"));
        // The new-customer dialog is cancelled with "Mégsem".
        whenShown([](QWidget* d) { child<QPushButton>(d, "btmegse")->click(); });
        child<QPushButton>(m, "BitBtn1")->click();
        // Enter in the word filter
        clickRow(w, rowOf(w, QStringLiteral("00001")));
        typeText(memo, QStringLiteral("szűrés előtt"));
        // Typed on 00001, which the "kft" filter then leaves out, keeping only Kovács Kft.
        typeText(child<QLineEdit>(m, "mszuro"), QStringLiteral("kft"));
        enter(child<QLineEdit>(m, "mszuro"));
        EXPECT_EQ(w->model()->rowCount(), 1);
        w->Kilepes();
    });
    registers::showCustomers();

    // "Új" in the products switches the filter off
    whenShown([&](QWidget* m) {
        auto* w = reg(m);
        clickRow(w, rowOf(w, QStringLiteral("00002")));
        typeText(child<QPlainTextEdit>(m, "DBMemo1"), QStringLiteral("új termék előtt"));
        // The new-product dialog is cancelled; the memo typed on product 00002 must still be
        // stored.
        whenShown([](QWidget* d) { child<QPushButton>(d, "btmegszakitas")->click(); });
        child<QPushButton>(m, "BitBtn1")->click();
        w->Kilepes();
    });
    registers::showProducts();

    // a search in the named days that orders them by name
    whenShown([&](QWidget* m) {
        auto* w = reg(m);
        auto* nev = child<QLineEdit>(m, "DBEdit1");
        nev->selectAll();
        // The current day's name is changed before the search.
        typeText(nev, QStringLiteral("Ildikó, Matild"));
        // Typing "F" in the grid moves to Franciska, 03.09, while the name typed belongs to 03.10.
        typeText(w->grid(), QStringLiteral("F"));
        EXPECT_EQ(w->dataset()->text(QStringLiteral("KOD")), QStringLiteral("03.09"));
        w->Kilepes();
    });
    registers::showNamedDays();

    restart();
    // Each text is on the record it was typed for, not on the one current after the re-sort,
    // filter or search.
    EXPECT_EQ(stored(QStringLiteral("SELECT INFORMACIO FROM ugyfelek WHERE KOD='00002'")), QVariant("rendezés előtt"));
    EXPECT_EQ(stored(QStringLiteral("SELECT INFORMACIO FROM ugyfelek WHERE KOD='00041'")), QVariant("új előtt"));
    EXPECT_EQ(stored(QStringLiteral("SELECT INFORMACIO FROM ugyfelek WHERE KOD='00001'")), QVariant("szűrés előtt"));
    EXPECT_EQ(stored(QStringLiteral("SELECT INFORMACIO FROM cikktorzs WHERE KOD='00002'")), QVariant("új termék előtt"));
    EXPECT_EQ(stored(QStringLiteral("SELECT NEV FROM naptar1 WHERE KOD='03.10'")), QVariant("Ildikó, Matild"));
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM ugyfelek")).toInt(), 3) << "the cancelled new customer is not stored";
}

// A click on a row while a typed new row is unsaved selects the row clicked, although
// storing the new row puts it before that row.
TEST_F(RegisterEditTest, MendedFault_ClickLeavingATypedNewRowSelectsTheRowClicked)
{
    // The same steps run in the towns and the codes register.
    for (RegisterWindow* r : {registers::townsWindow(), registers::codesWindow()}) {
        SCOPED_TRACE(r->objectName().toStdString());
        const QString table = r->dataset()->tableName();
        whenShown([&](QWidget* m) {
            auto* w = reg(m);
            const int clicked = 1;
            // The code shown in row 1 before "Új"; the click must end on that record.
            const QString target = w->model()->displayText(clicked, 0);
            child<QPushButton>(m, "BitBtn1")->click();
            // The new row's code "0" is stored before the row clicked.
            typeText(child<QLineEdit>(m, "DBE_kod"), QStringLiteral("0"));
            typeText(child<QLineEdit>(m, "DBE_nev"), QStringLiteral("Első"));
            clickRow(w, clicked);
            EXPECT_EQ(w->dataset()->text(QStringLiteral("KOD")), target);
            EXPECT_EQ(selectedKod(w), target) << "the grid highlights it";
            w->Kilepes();
        });
        r->browse();
        // The typed new row was stored on leaving it.
        EXPECT_EQ(stored(QStringLiteral("SELECT NEV FROM ") + table + QStringLiteral(" WHERE KOD='0'")), QVariant("Első"));
    }
}

// "Új" followed by a click on another row, or on the row that was current, stores nothing.
TEST_F(RegisterEditTest, MendedFault_UntouchedNewRowLeftByAClickIsNotStored)
{
    for (RegisterWindow* r : {registers::townsWindow(), registers::codesWindow()}) {
        SCOPED_TRACE(r->objectName().toStdString());
        whenShown([&](QWidget* m) {
            auto* w = reg(m);
            // First a click on row 2, then a click on the row current before "Új".
            for (int row : {2, w->dataset()->pos()}) {
                child<QPushButton>(m, "BitBtn1")->click();
                clickRow(w, row);
                // The click left the untouched new row without storing it and left nothing in
                // editing.
                EXPECT_FALSE(w->dataset()->isEditing()) << row;
                EXPECT_EQ(selectedKod(w), w->model()->displayText(row, 0));
            }
            w->Kilepes();
        });
        r->browse();
    }
    restart();
    for (const char* table : {"varosok", "itjsztj"})
        EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt(), 3) << table;
}

// After 09999 the code rule gives six characters; the dialog shows and stores them whole.
TEST_F(RegisterEditTest, MendedFault_SixCharacterProductCodeIsShownAndStoredWhole)
{
    // 09999 is the highest product code, so the next one is 010000, six characters.
    Database::instance().exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, AFA) VALUES ('09999','Utolsó','27')"));
    restart();
    whenShown([&](QWidget* m) {
        whenShown([](QWidget* d) {
            // The dialog's code field shows all six characters.
            EXPECT_EQ(child<QLineEdit>(d, "EditKOD")->text(), QStringLiteral("010000"));
            auto* nev = child<QLineEdit>(d, "EditNEV");
            nev->selectAll();
            typeText(nev, QStringLiteral("Hatjegyű"));
            child<QPushButton>(d, "btenter")->click();
        });
        child<QPushButton>(m, "BitBtn1")->click();
        reg(m)->Kilepes();
    });
    registers::showProducts();
    restart();
    EXPECT_EQ(stored(QStringLiteral("SELECT KOD FROM cikktorzs WHERE NEV='Hatjegyű'")), QVariant("010000"));
}

// A tax number whose digits are not digits: the single check and "Mind->" store the same.
TEST_F(RegisterEditTest, MendedFault_MalformedTaxNumberIsMarkedAlikeByTheSingleCheckAndByCheckAll)
{
    // Both customers get a tax number with a letter among its first eight characters, marked valid
    // with a category.
    Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET ADOSZAM='12X45676-1-42', adoszama_ervenyes=1, "
                                             "nav_kategoria='BK Belföldi cég,válalkozás' WHERE KOD IN ('00001','00002')"));
    restart();
    whenShown([&](QWidget* m) {
        auto* w = reg(m);
        clickRow(w, rowOf(w, QStringLiteral("00001")));
        child<QPushButton>(m, "BitBtnadoszamell")->click();
        // The single check names the first eight characters it could not read as digits.
        EXPECT_EQ(dialogs.shown.value(0), QStringLiteral("Az adószám első nyolc jegye nem szám: „12X45676”."));
        w->Kilepes();
    });
    registers::showCustomers();
    // The single check's result on 00001, as category and flag joined by "/".
    const QString single =
        stored(QStringLiteral("SELECT nav_kategoria || '/' || adoszama_ervenyes FROM ugyfelek WHERE KOD='00001'")).toString();
    // 00001 is put back as it was, so "Mind->" starts from the same values as the single check
    // did.
    Database::instance().exec(
        QStringLiteral("UPDATE ugyfelek SET adoszama_ervenyes=1, nav_kategoria='BK Belföldi cég,válalkozás' WHERE KOD='00001'"));
    restart();
    whenShown([&](QWidget* m) {
        child<QPushButton>(m, "BitBtn5")->click();
        reg(m)->Kilepes();
    });
    registers::showCustomers();
    EXPECT_EQ(single, QStringLiteral("?? Ismeretlen/0"));
    for (const char* kod : {"00001", "00002"})
        EXPECT_EQ(stored(QStringLiteral("SELECT nav_kategoria || '/' || adoszama_ervenyes FROM ugyfelek WHERE KOD='%1'")
                             .arg(QLatin1String(kod)))
                      .toString(),
                  single)
            << kod;
}

} // namespace
