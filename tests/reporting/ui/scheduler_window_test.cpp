// The scheduler window as its user sees it: the open records, the rejected one marked with
// the authority's message, the labels and the log line of the ticks, and an edit of the
// result that is not lost when a tick moves the cursor; the window answering its user while a
// tick waits for a slow authority.
#include "GridCells.h"
#include "LayoutChecks.h"
#include "NavServiceFixture.h"
#include "TestEnv.h"
#include "WindowSystemInput.h"
#include "core/db/Database.h"
#include "core/models/DatasetModel.h"
#include "core/settings/Settings.h"
#include "invoicing/ReportState.h"
#include "reporting/TFnavonline_indy.h"
#include "reporting/ui/Tnavonline_utemezo.h"
#include "ui_Tnavonline_utemezo.h"
#include <QColor>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <iostream>

namespace {

// Scheduler client fake: it records each report call as its two arguments joined by a slash. When
// fail is set it then throws NavError; otherwise it returns an empty ReportOutcome.
class QuietClient : public SchedulerClient {
public:
    // Reports a connection on every call.
    bool internet() override { return true; }
    ReportOutcome report(const QString& kod, const QString& kind) override
    {
        // Recorded before the throw, so a failing call still shows in calls; the tick test expects
        // exactly one entry with fail set.
        calls << kod + "/" + kind;
        if (fail)
            throw NavError(QStringLiteral("A válasz nem XML dokumentum."));
        return {};
    }
    QStringList calls;
    bool fail = false;
};

// Inserts one scheduler row whose allapot is derived from the transaction and the state: no
// transaction gives lezárva, a state starting with Rendben gives kész, Elutasítva or Hiba! gives
// elutasítva, and anything else gives befogadva. For example, the fixture's (T3, Rendben) row is
// stored as kész, the record the window leaves out, and closedInvoice's row with no transaction is
// stored as lezárva.
void addRecord(const QString& key, const QString& transaction, const QString& state, const QString& message = {})
{
    db::Database::instance().exec(
        "INSERT INTO nav_online_szamlak (szamlaszam, szamla_valid, tranzakction_id, result_kod, result_message, avnev, "
        "allapot) VALUES (?, 'Valid', ?, ?, ?, 'Vevő Kft.', ?)",
        {key,
         transaction,
         state,
         message,
         transaction.isEmpty()                           ? "lezárva"
             : state.startsWith("Rendben")               ? "kész"
             : state == "Elutasítva" || state == "Hiba!" ? "elutasítva"
                                                         : "befogadva"});
}

// Every test of this fixture starts with three rows in insertion order: an accepted one, a
// rejected one carrying the authority's message, and a finished one.
class SchedulerWindowTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        settings().nav_szemafor = false;
        addRecord("2026-00001/BSZ", "T1", "Befogadva");
        addRecord("2026-00002/DEV", "T2", "Elutasítva", "Hibás vevő adószám");
        addRecord("2026-00003/BSZ", "T3", "Rendben");
    }
};

TEST_F(SchedulerWindowTest, ShowsTheOpenRecordsAndMarksTheRejectedOneWithItsReason)
{
    auto c = std::make_unique<QuietClient>();
    Tnavonline_utemezo w(nullptr, std::move(c));
    auto* ui = w.form();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Nem lezárult feladások az adóhatóság felé"));
    EXPECT_EQ(w.pos(), QPoint(10, 10));
    EXPECT_FALSE(ui->Button1->isVisible());
    EXPECT_EQ(ui->Lbekuldesi_ciklus->text(), QStringLiteral("Beküldési kisérletek közötti szünet: 5 másodperc"));
    db::DatasetModel* m = w.model();
    QStringList titles;
    for (int i = 0; i < m->columnCount(); ++i)
        titles << m->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(titles,
              QStringList({"Számlaszám",
                           "Valid",
                           "Vevő",
                           "és neve",
                           "ÁFA értéke (Ft)",
                           "Lezárás időpontja",
                           "Tranzakció azonsító",
                           "Beküdés időpontja",
                           "Eredmény kiolv. ideje",
                           "Eredmény"}));
    // Rows follow insertion order, so row 0 is the accepted record and row 1 the rejected one; the
    // record stored as kész is not among them.
    ASSERT_EQ(m->rowCount(), 2) << "the done record is not shown";
    // Column 9 is the Eredmény column; for a rejected row it shows a fixed prefix followed by the
    // row's result_message.
    EXPECT_EQ(m->displayText(1, 9), QStringLiteral("ELUTASÍTVA - javítandó: Hibás vevő adószám"));
    EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QColor>(), Tnavonline_utemezo::rejectedColor());
    // An invalid QVariant means the model sets no background for the accepted row, so the colour
    // marks the rejected row alone.
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::BackgroundRole).isValid());
    // The bound edit shows the current row, which is row 0 right after opening.
    EXPECT_EQ(ui->DBEdit_result_kod->text(), QStringLiteral("Befogadva"));
}

TEST_F(SchedulerWindowTest, MendedFault_WindowFitsTheScreenWithItsExitButtonClockAndEveryColumn)
{
    // Long values go into every row, so each column is at its widest when the window lays itself
    // out.
    db::Database::instance().exec(
        "UPDATE nav_online_szamlak SET avnev = 'Kovács és Társa Kereskedelmi Kft.', afa_ertek_ft = 2650000, "
        "lezaras_idopontja = '2026-04-01 08:12:40', bekuldes_kezdete = '2026-04-01 08:12:45', "
        "last_result_time = '2026-04-01 08:13:30', tranzakction_id = '4PDC9ZJ2ZL1RX6QE', result_message = "
        "'INVALID_CUSTOMER_TAX_NUMBER: A vevő adószáma nem érvényes a teljesítés dátumán, kérjük ellenőrizze'");
    Tnavonline_utemezo w(nullptr, std::make_unique<QuietClient>());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(cutOnScreen(&w), QStringList());
    // frameGeometry().right() is inclusive, so 1279 is the last pixel column of a screen 1280
    // pixels wide; the message shows where the window opened.
    EXPECT_LE(w.frameGeometry().right(), 1279) << "opened at " << w.pos().x();
    // Each control's top-right corner is mapped into the window and shifted by the window's x,
    // giving its right edge in screen terms, which must stay within 1280.
    for (QWidget* c : {static_cast<QWidget*>(w.form()->BitBtn8), static_cast<QWidget*>(w.form()->Lora)})
        EXPECT_LE(c->mapTo(&w, QPoint(c->width(), 0)).x() + w.pos().x(), 1280) << c->objectName().toStdString();
    EXPECT_EQ(w.form()->DBEdit_result_message->cursorPosition(), 0) << "the authority's message reads from its start";
}

// The VAT of an invoice at the bounds was cut at the cell's edge; it shows whole, or "###"
// while its column is too narrow.
TEST_F(SchedulerWindowTest, MendedFault_TheVatFigureShowsWholeOrAsMarksNeverCut)
{
    // A negative figure with thirteen integer digits and two decimals is written into every row.
    db::Database::instance().exec("UPDATE nav_online_szamlak SET afa_ertek_ft = -1756085302831.92");
    Tnavonline_utemezo w(nullptr, std::make_unique<QuietClient>());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    expectFigureColumns(w.form()->DBGrid2, {QStringLiteral("ÁFA értéke (Ft)")});
}

TEST_F(SchedulerWindowTest, TicksShowTheirStateAndTheirFailureInTheLogLine)
{
    auto c = std::make_unique<QuietClient>();
    // Kept before the move so the test can set fail and read calls on the client the window now
    // owns.
    QuietClient* client = c.get();
    client->fail = true;
    Tnavonline_utemezo w(nullptr, std::move(c));
    auto* ui = w.form();
    // Calling the timer's slot directly runs exactly one tick at a point the test chooses, without
    // waiting out the timer's interval.
    w.scheduler().Timer1Timer();
    // One tick reports only the first open record, and with fail set that attempt throws.
    EXPECT_EQ(client->calls, QStringList{"2026-00001/BSZ"});
    EXPECT_EQ(ui->Lnav_szemafor->text(), QStringLiteral("A funkció bekapcsolva."));
    EXPECT_EQ(ui->L_processing->text(), QStringLiteral("Jelenleg nincs beküldési tevékenység."));
    // The log line ends with the record key and the exception's message, so the failure is shown
    // in the window instead of in a dialog.
    EXPECT_TRUE(ui->L_naplo->text().endsWith(QStringLiteral("2026-00001/BSZ: A válasz nem XML dokumentum.")))
        << ui->L_naplo->text().toStdString();
    EXPECT_EQ(ui->DBGrid2->currentIndex().row(), 1) << "the grid follows the round robin";
    // A failed attempt leaves the timer running and opens no dialog.
    EXPECT_TRUE(w.scheduler().Timer1.isActive());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SchedulerWindowTest, TypedResultIsStoredOnTheRowItWasTypedForWhenATickMovesOn)
{
    Tnavonline_utemezo w(nullptr, std::make_unique<QuietClient>());
    auto* ui = w.form();
    QLineEdit* e = ui->DBEdit_result_message;
    // Focus and selection come first, so the typed characters replace whatever the edit holds.
    e->setFocus();
    e->selectAll();
    // Each character goes in as a key press carrying text, which the edit inserts as user input,
    // unlike setText.
    for (const QChar ch : QStringLiteral("Ügyintéző jóváhagyta")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(e, &press);
    }
    w.scheduler().Timer1Timer(); // the cursor moves to the next record meanwhile
    EXPECT_EQ(e->text(), QStringLiteral("Hibás vevő adószám")) << "the edit shows the next row";
    // The first record keeps the typed text, so the edit was written to its own row before the
    // tick moved the cursor; the second query shows the next record untouched.
    EXPECT_EQ(db::Database::instance()
                  .scalar("SELECT result_message FROM nav_online_szamlak WHERE szamlaszam = '2026-00001/BSZ'")
                  .toString(),
              QStringLiteral("Ügyintéző jóváhagyta"));
    EXPECT_EQ(db::Database::instance()
                  .scalar("SELECT result_message FROM nav_online_szamlak WHERE szamlaszam = '2026-00002/DEV'")
                  .toString(),
              QStringLiteral("Hibás vevő adószám"));
}

} // namespace

namespace {

// The window with the program's own client, against a local authority that is slow to answer.
class SchedulerWindowServiceTest : public NavServiceTest {
protected:
    SchedulerWindowServiceTest() : NavServiceTest(30000) {}
    void SetUp() override
    {
        NavServiceTest::SetUp();
        settings().nav_szemafor = false;
        settings().automata_mod = false;
    }
    // A closed invoice that must be reported and was never submitted.
    void closedInvoice(const QString& kod)
    {
        addInvoice(kod, {{"Gép", 1, "Darab", 400000.0, 27}});
        db::Database::instance().exec("UPDATE mszkifej SET LEZARVA = 'L' WHERE KOD = ?", {kod});
        addRecord(kod + "/BSZ", {}, {});
    }
};

// Paint events of a widget, counted.
class Paints : public QObject {
public:
    explicit Paints(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The comparison adds one per Paint event and zero otherwise; returning false lets every
        // event through to the widget.
        count += e->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(SchedulerWindowServiceTest, MendedFault_AnswersClicksWhileTheAuthorityIsSlowAndKilepesEndsTheWaitingTick)
{
    closedInvoice("2020-00001");
    closedInvoice("2020-00002");
    // Each answer of the service comes 3000 ms after its request, long enough for the probe below
    // to act while one is pending.
    service.replyDelayMs = 3000;
    Tnavonline_utemezo w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTableView* grid = w.form()->DBGrid2;
    ASSERT_EQ(w.model()->rowCount(), 2);
    // Counts paints of the grid's viewport, where the rows are drawn, so a click counts as
    // answered only once the new current row has also been painted.
    Paints paints(grid->viewport());
    // Another window of the program: the waits keep its input away, as before.
    QPushButton other(QStringLiteral("Másik ablak"));
    int otherClicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++otherClicks; });
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // A box opened over the scheduler meanwhile (a warning of the main window) takes its click.
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton boxButton(QStringLiteral("OK"), &box);
    int boxClicks = 0;
    QObject::connect(&boxButton, &QPushButton::clicked, [&] { ++boxClicks; });

    // While the token request's answer is on its way: clicks on the other row of the grid, each
    // timed until that row is current and painted. While the submission's answer is on its way:
    // Kilépés. The clicks come as the window system queues them.
    std::vector<qint64> answers;
    QElapsedTimer sinceToken, sinceClick, sinceQuit;
    int target = -1, paintsAtClick = 0;
    bool quitClicked = false;
    // A 2 ms timer in this thread: its timeouts run only while the tick started below processes
    // events, so everything the probe does happens inside that tick.
    QTimer probe;
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Checked first: as soon as the submission request has arrived, Kilépés is clicked once
        // and timed, whatever the click phase was doing.
        if (requests("manageInvoice") == 1 && !quitClicked) {
            quitClicked = true;
            queueClick(w.form()->BitBtn8);
            sinceQuit.start();
            return;
        }
        // Outside the span between the token request and the submission request the probe does
        // nothing more.
        if (requests("tokenExchange") != 1 || requests("manageInvoice") != 0)
            return;
        // The first probe in that span clicks the other window once.
        if (!sinceToken.isValid()) {
            sinceToken.start();
            queueClick(&other);
        }
        // One grid click is pending at a time; its time is taken once the target row is current
        // and the viewport has painted since the click.
        if (target >= 0) {
            if (grid->currentIndex().row() == target && paints.count > paintsAtClick) {
                answers.push_back(sinceClick.elapsed());
                target = -1;
            }
            return;
        }
        // Clicks stop after 2000 ms, before the 3000 ms token answer arrives, or after ten
        // samples.
        if (sinceToken.elapsed() < 2000 && answers.size() < 10) {
            // Rows alternate so each click changes the current row: from row 0 the target is 1,
            // and from row 1 it is 0.
            target = grid->currentIndex().row() == 0 ? 1 : 0;
            paintsAtClick = paints.count;
            queueClick(grid->viewport(), grid->visualRect(w.model()->index(target, 0)).center());
            sinceClick.start();
        } else if (!box.isVisible() && boxClicks == 0) {
            box.show();
            queueClick(&boxButton);
        } else if (boxClicks > 0) {
            box.hide();
        }
    });
    probe.start();
    // Returns only when the tick ends, either through the service's answers or through Kilépés.
    w.scheduler().Timer1Timer();
    // Read before the probe stops; it is -1 when the quit click was never made.
    const qint64 quitTook = sinceQuit.isValid() ? sinceQuit.elapsed() : -1;
    probe.stop();

    // Sorted so back() is the slowest answered click.
    std::sort(answers.begin(), answers.end());
    std::cout << "clicks answered while the authority was slow: " << answers.size() << ", slowest "
              << (answers.empty() ? -1 : answers.back()) << " ms; Kilépés ended the tick after " << quitTook << " ms\n";
    EXPECT_GE(answers.size(), 5u) << "the window took no click while the request waited";
    EXPECT_LE(answers.empty() ? 0 : answers.back(), 200);
    ASSERT_TRUE(quitClicked);
    EXPECT_GE(quitTook, 0);
    EXPECT_LT(quitTook, 1000);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.scheduler().Timer1.isActive()) << "a scheduler left by the user ticks no more";
    EXPECT_FALSE(settings().nav_szemafor);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(" | ").toStdString();
    // Lets queued input be delivered, so a click on the other window that was only delayed would
    // be counted before the check.
    QTest::qWait(50);
    EXPECT_EQ(otherClicks, 0) << "another window took input while the scheduler waited";
    EXPECT_EQ(boxClicks, 1) << "a box over the scheduler window takes its input";
    // The submission left and its answer was not awaited: its outcome is unknown.
    EXPECT_EQ(ReportState::ofKey("2020-00001/BSZ"), ReportState::State::Sent);

    // The next start settles it at the authority instead of sending it again.
    service.replyDelayMs = 0;
    // A new window with prompt answers gets at most six ticks, ending early once no open rows
    // remain.
    Tnavonline_utemezo again;
    for (int i = 0; i < 6 && again.model()->rowCount() > 0; ++i)
        again.scheduler().Timer1Timer();
    EXPECT_EQ(again.model()->rowCount(), 0) << again.scheduler().logLine.toStdString();
    // Each invoice must have been created once at the service, not twice, and must be marked done
    // both in its header and in its scheduler row.
    for (const char* kod : {"2020-00001", "2020-00002"}) {
        EXPECT_EQ(creates(kod), 1) << kod;
        EXPECT_EQ(header(kod, "nav_status"), "Beküldve,OK") << kod;
        EXPECT_EQ(record(kod, "result_kod"), "Rendben") << kod;
    }
}

} // namespace
