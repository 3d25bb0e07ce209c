/*
 * Tests two parts of the program against the test database: the sound routine `hang` and the stock
 * card window Tforakkarton. `hang` looks up a code in the hang table and hands the file to a
 * player script. The stock card gathers one product's lines from the domestic and foreign-currency
 * item tables and keeps a running balance. The sound tests put a script named hang.sh in the test
 * directory that appends each argument it gets to lejatszott.txt, then poll that file. The stock
 * card tests seed headers and items in SetUp and check the card's lines, model rows, painted
 * cells, window layout and the forg100.dbf file that appears once a card is shown.
 */
#include "TestEnv.h"
#include "core/settings/Settings.h"
#include "core/routines/Sound.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "core/platform/WorkDir.h"
#include "core/registers/StockCard.h"
#include "core/ui/MaintenanceCommands.h"
#include "core/ui/Tfhang.h"
#include "LayoutChecks.h"
#include <QTableView>
#include <QTest>
#include "core/ui/Tforakkarton.h"
#include "GridCells.h"
#include "core/models/FigureRole.h"
#include "core/routines/NumberBounds.h"
#include "core/routines/NumberText.h"
#include "ui_Tfhang.h"
#include "ui_Tforakkarton.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardItemModel>
#include <QThread>
#include <QTimer>

using db::Database;

namespace {

class SoundTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A stand-in player that writes down what it was asked to play.
        QFile s(path(QStringLiteral("hang.sh")));
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        // "$1" is quoted so a path with spaces stays one line, and each play adds exactly one
        // line, so the line count equals the number of plays.
        s.write("echo \"$1\" >> lejatszott.txt\n");
    }
    void TearDown() override
    {
        // The settings are reset so that a kellsound switched by one test does not carry into the
        // next.
        settings() = AppSettings{};
        DbTest::TearDown();
    }
    // Waits until `n` sounds were played and returns them.
    QStringList played(int n)
    {
        // Waits at most 10 seconds; if fewer than n lines ever arrive it returns what it has, so
        // the comparison shows the shortfall instead of the test hanging.
        QDeadlineTimer deadline(10000);
        QStringList lines;
        while (!deadline.hasExpired()) {
            // The file is reopened on each pass; until the first play it does not exist, and lines
            // then stays empty.
            QFile f(path(QStringLiteral("lejatszott.txt")));
            if (f.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Uses >= rather than ==, so surplus plays are still returned and make the caller's
            // comparison fail.
            if (lines.size() >= n)
                break;
            QThread::msleep(20);
        }
        return lines;
    }
};

TEST_F(SoundTest, SignalsReachTheScriptWithTheirFileAndNothingElseDoes)
{
    auto& d = Database::instance();
    // The stored name has spaces on both sides, yet the expected path is hang/udv.wav, so the
    // routine trims the name.
    d.exec(QStringLiteral("UPDATE hang SET HANGFILE = ' hang/udv.wav ' WHERE KOD = 'udv'"));
    // Neither this path leading out of the working directory nor the option-like name on the next
    // line may appear in the played list.
    d.exec(QStringLiteral("INSERT INTO hang (KOD, HANGFILE) VALUES ('rossz', '../../etc/passwd')"));
    d.exec(QStringLiteral("INSERT INTO hang (KOD, HANGFILE) VALUES ('opcio', '-h')"));

    // With signals off this call plays nothing; the single udv.wav expected below comes from the
    // "UDV" call.
    settings().kellsound = false;
    hang(QStringLiteral("udv"));
    settings().kellsound = true;
    hang(QStringLiteral("xyz"));   // no such code
    hang(QStringLiteral("rossz")); // a file outside the working directory
    hang(QStringLiteral("opcio"));
    hang(QStringLiteral("UDV")); // letter case ignored
    // vege and nincs are not inserted here, so their rows come from what the test database already
    // holds.
    hang(QStringLiteral("vege"));
    hang(QStringLiteral("nincs"));
    // Waits for the three allowed plays; sorting makes the check independent of the order in which
    // the plays arrive.
    QStringList got = played(3);
    got.sort();
    const QString w = dir->path() + QLatin1Char('/');
    EXPECT_EQ(got,
              (QStringList{w + QStringLiteral("hang/nincs.wav"),
                           w + QStringLiteral("hang/udv.wav"),
                           w + QStringLiteral("hang/vege.wav")}));
    // Unknown codes and refused files are skipped without any dialog.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SoundTest, SettingsWindowTriesAFileStoresTheSwitchOnlyWhenLeftAndRefusesABadName)
{
    // KELLSOUND 0 in the system row is why the window opens with the checkbox cleared.
    Database::instance().exec(QStringLiteral("INSERT INTO \"system\" (AKTEV, KELLSOUND) VALUES ('2026', 0)"));
    settings().kellsound = false;
    {
        Tfhang w;
        auto* ui = w.form();
        EXPECT_FALSE(ui->DBCheckBox1->isChecked());
        EXPECT_EQ(ui->DBEdit1->text(), QStringLiteral("udv"));
        // The trial button plays even though settings().kellsound is false.
        w.BitBtn_hangprobaClick(); // plays although the signals are off
        EXPECT_EQ(played(1).value(0), dir->path() + QStringLiteral("/hang/udv.wav"));

        // A relative name that climbs out of the working directory, together with a switched-on
        // checkbox, must be refused as a whole.
        ui->DBEdit3->setText(QStringLiteral("../titok.wav"));
        ui->DBCheckBox1->setChecked(true);
        w.button1Click();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown.at(0).contains(QStringLiteral("nem használható")));
        // Either the window is still open or it was not accepted (result 0).
        EXPECT_TRUE(w.isVisible() || w.result() == 0) << "the window stays";
        // The refused name left the stored file unchanged.
        EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT HANGFILE FROM hang WHERE KOD = 'udv'")).toString(),
                  QStringLiteral("hang/udv.wav"));

        // A name inside the working directory is saved, and the same click stores the checkbox as
        // 1.
        ui->DBEdit3->setText(QStringLiteral("hang/uj.wav"));
        w.button1Click();
        EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT HANGFILE FROM hang WHERE KOD = 'udv'")).toString(),
                  QStringLiteral("hang/uj.wav"));
        EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT KELLSOUND FROM \"system\"")).toInt(), 1);
    }
    {
        Tfhang w; // closed without "Kilépés": the switch stays as stored
        // Only the widget changes; the window is destroyed at the end of the block without
        // button1Click.
        w.form()->DBCheckBox1->setChecked(false);
    }
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT KELLSOUND FROM \"system\"")).toInt(), 1);
}

class StockCardTest : public DbTest {
protected:
    // datum is a QVariant so a row can carry the dotted date string that the mktet_deviza row
    // below uses.
    static void item(const char* table, const char* kod, const char* cikk, const QVariant& datum, double db, double ar)
    {
        Database::instance().exec(
            QStringLiteral("INSERT INTO \"%1\" (KOD, CIKKSZAM, DATUM, KESZLET, EGYSEGAR) VALUES (?, ?, ?, ?, ?)")
                .arg(QLatin1String(table)),
            {QLatin1String(kod), QLatin1String(cikk), datum, db, ar});
    }
    static void header(const char* table, const char* kod, const char* avkod, const char* nev)
    {
        // The table name is spliced in with arg(); the values go in as bound parameters.
        Database::instance().exec(
            QStringLiteral("INSERT INTO \"%1\" (KOD, AVKOD, AVNEV1) VALUES (?, ?, ?)").arg(QLatin1String(table)),
            {QLatin1String(kod), QLatin1String(avkod), QString::fromUtf8(nev)});
    }
    void SetUp() override
    {
        DbTest::SetUp();
        header("mszkifej", "2026-00001", "V0001", "Első Kft.");
        header("mszkifej", "2026-00002", "V0002", "Második Bt.");
        // 00003 shares its buyer with 00001, so the buyer names can repeat across lines.
        header("mszkifej", "2026-00003", "V0001", "Első Kft."); // the storno of 00002
        header("mszkifej_deviza", "2026-00001", "V0009", "Foreign Ltd.");
        item("mktet", "2026-00001", "00012", QStringLiteral("2026-03-01"), 2, 100);
        item("mktet", "2026-00002", "00012", QStringLiteral("2026-03-02"), 5, 100);
        // The quantity here is -5 + 3 = -2.
        item("mktet", "2026-00003", "00012", QStringLiteral("2026-03-03"), -5 + 3, 100);
        item("mktet", "2026-00002", "000123", QStringLiteral("2026-03-02"), 7, 50); // another product
        // No header row matches this item, yet the line is kept with an empty buyer (the fourth
        // entry in the test below).
        item("mktet", "2026-00099", "00012", QStringLiteral("2026-03-04"), 0, 100); // header missing
        item("mktet_deviza", "2026-00001", "00012", QStringLiteral("2026.03.05"), 1, 2.5);
    }
};

TEST_F(StockCardTest, LinesOfBothKindsWithTheRunningTotal)
{
    Tforakkarton card(QStringLiteral("00012"), QStringLiteral("Csavar"));
    card.show();
    const auto& l = card.lines();
    // Five lines: the four mktet rows for 00012 plus the one mktet_deviza row; the 000123 row is
    // excluded.
    ASSERT_EQ(l.size(), 5);
    // Running balance in date order: 2, 2+5=7, 7-2=5, 5+0=5, 5+1=6.
    const double running[] = {2, 7, 5, 5, 6};
    const char* buyers[] = {"Első Kft.", "Második Bt.", "Első Kft.", "", "Foreign Ltd."};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(l[i].egyenlegMe, running[i]) << i;
        EXPECT_EQ(l[i].vevonev, QString::fromUtf8(buyers[i])) << i;
    }
    // The stored 2026-03-01 is shown with dots.
    EXPECT_EQ(l[0].datum, QStringLiteral("2026.03.01"));
    EXPECT_EQ(l[0].mozgasnev, QStringLiteral("Belföldi számla"));
    EXPECT_EQ(l[4].mozgasnev, QStringLiteral("Dev. számla"));
    EXPECT_EQ(l[4].datum, QStringLiteral("2026.03.05"));
    EXPECT_DOUBLE_EQ(l[4].kiEgysegar, 2.5);
    EXPECT_EQ(card.model()->rowCount(), 5);
    EXPECT_EQ(card.form()->Ed_cikknev->text(), QStringLiteral("Csavar"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("forg100.dbf"))));

    // "00012" is a prefix of "000123", and the first card still held only five lines, so products
    // are matched whole.
    Tforakkarton other(QStringLiteral("000123"), QStringLiteral("Csavar hosszú"));
    other.show();
    ASSERT_EQ(other.lines().size(), 1) << "the second card holds only its own product";
    EXPECT_DOUBLE_EQ(other.lines()[0].egyenlegMe, 7);
}

TEST_F(StockCardTest, MendedFault_LargeAmountsKeepEveryLineOfTheCard)
{
    // 1 500 000 000 did not fit the file's field and emptied the whole card; an amount too
    // large even for the widened field (only a hand-edited database holds one) keeps its line.
    item("mktet", "2026-00001", "00012", QStringLiteral("2026-03-06"), 3, 1500000000);
    // A price of 1e25 still keeps its line on the card.
    item("mktet", "2026-00002", "00012", QStringLiteral("2026-03-07"), 1, 1e25);
    Tforakkarton card(QStringLiteral("00012"), QStringLiteral("Csavar"));
    card.show();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    // Seven lines: the five seeded ones plus the two added here.
    ASSERT_EQ(card.lines().size(), 7);
    ASSERT_EQ(card.model()->rowCount(), 7);
    // Finds a model row by the code in column 0 and the price, relying on model rows being in the
    // same order as lines().
    const auto row = [&](const QString& kod, double price) {
        for (int r = 0; r < card.model()->rowCount(); ++r)
            if (card.model()->index(r, 0).data().toString() == kod && card.lines()[r].kiEgysegar == price)
                return r;
        return -1;
    };
    const int big = row(QStringLiteral("2026-00001"), 1500000000);
    ASSERT_GE(big, 0);
    // Column 6 holds the price, grouped with spaces and using a decimal comma.
    EXPECT_EQ(card.model()->index(big, 6).data().toString(), QStringLiteral("1 500 000 000,00"));
    EXPECT_DOUBLE_EQ(card.lines()[big].kiKeszlet, 3);
    ASSERT_GE(row(QStringLiteral("2026-00002"), 1e25), 0);
    // The balance is 6 from the seeded lines, plus 3, plus 1, which gives 10.
    EXPECT_DOUBLE_EQ(card.lines().last().egyenlegMe, 10);
}

// A figure wider than its column was cut at the cell's edge, a number that lost its last
// digits: the largest quantity and price an invoice takes now show whole in the card as it
// opens, and a figure too wide for its column shows "###" until the column is widened.
TEST_F(StockCardTest, MendedFault_FiguresShowWholeOrAsMarksNeverCut)
{
    // A quantity at the negative bound and a price at the bound on one line.
    item("mktet", "2026-00001", "00012", QStringLiteral("2026-03-06"), -numberbounds::kQuantity, numberbounds::kPrice);
    item("mktet", "2026-00002", "00012", QStringLiteral("2026-03-07"), 1, 1e25);
    Tforakkarton card(QStringLiteral("00012"), QStringLiteral("Csavar"));
    card.show();
    // Waits until the window is exposed, so the grid has real column widths when the cells are
    // measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    QTableView* grid = card.form()->DBGrid1;
    const auto shown = [&](int r, int c) { return shownInCell(grid, card.model()->index(r, c)); };
    int bound = -1, huge = -1;
    for (int r = 0; r < card.model()->rowCount(); ++r) {
        if (card.lines()[r].kiEgysegar == numberbounds::kPrice)
            bound = r;
        if (card.lines()[r].kiEgysegar == 1e25)
            huge = r;
    }
    ASSERT_GE(bound, 0);
    ASSERT_GE(huge, 0);
    // Quantity shows three decimals, price two; both must paint in full at the opening width.
    EXPECT_EQ(shown(bound, 5), QStringLiteral("-999 999 999 999,999"));
    EXPECT_EQ(shown(bound, 6), QStringLiteral("999 999 999 999,99"));
    EXPECT_EQ(shown(bound, 7), numbertext::quantity(card.lines()[bound].egyenlegMe));
    // Two quantities at the bound: the balance has 16 digits, and every one of them shows.
    item("mktet", "2026-00001", "00099", QStringLiteral("2026-03-06"), -numberbounds::kQuantity, 1);
    item("mktet", "2026-00002", "00099", QStringLiteral("2026-03-07"), -numberbounds::kQuantity, 1);
    Tforakkarton twice(QStringLiteral("00099"), QStringLiteral("Csavar"));
    twice.show();
    ASSERT_EQ(twice.lines().size(), 2);
    // This is checked on the model's text, which carries every digit.
    EXPECT_EQ(twice.model()->index(1, 7).data().toString(), QStringLiteral("-1 999 999 999 999,998"));
    EXPECT_EQ(shown(huge, 6), QStringLiteral("###"));
    // FigureRole is set on the quantity, price and balance columns of the 1e25 row.
    for (int c : {5, 6, 7})
        EXPECT_TRUE(card.model()->index(huge, c).data(db::FigureRole).toBool()) << c;
    // Widened, the column shows the figure again.
    grid->setColumnWidth(6, grid->fontMetrics().horizontalAdvance(card.model()->index(huge, 6).data().toString()) + 20);
    EXPECT_EQ(shown(huge, 6), card.model()->index(huge, 6).data().toString());
}

TEST_F(StockCardTest, MendedFault_BalanceAndEveryColumnInSightAtTheSizeItOpensWith)
{
    // A long buyer name and a long product name strain the layout at the window's opening size.
    Database::instance().exec(
        QStringLiteral("UPDATE mszkifej SET AVNEV1 = 'Kovács és Társa Kereskedelmi Kft.' WHERE KOD = '2026-00001'"));
    Tforakkarton card(QStringLiteral("00012"), QStringLiteral("Csavar M6 horganyzott, 50 mm"));
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    // cutOnScreen lists what it finds cut off on screen; the list must be empty.
    EXPECT_EQ(cutOnScreen(&card), QStringList());
    const QTableView* grid = card.form()->DBGrid1;
    const int balance = 7;
    EXPECT_EQ(card.model()->headerData(balance, Qt::Horizontal).toString().trimmed(), QStringLiteral("Egyenleg"));
    // The right edge of the balance column must lie within the grid's viewport.
    EXPECT_LE(grid->columnViewportPosition(balance) + grid->columnWidth(balance), grid->viewport()->width());
}

TEST_F(StockCardTest, MendedFault_ACancelledProductChoiceOpensNoCard)
{
    Tadat data;
    Database::instance().exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV) VALUES ('00012', 'Csavar')"));
    // The product table is opened so the choice dialog has a row to offer.
    data.tcikktorzs->open();
    // The zero-delay timer fires inside the event loop of the modal choice dialog that
    // showStockCard opens, and closes it.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close(); // the register's close box: no choice
    });
    maintenance_commands::showStockCard(nullptr);
    // No card was built, so its file was never written.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("forg100.dbf"))));
}

} // namespace
