/*
 * Exercises SendScheduler's timer-driven reporting loop, where each Timer1Timer call handles at
 * most the one send record under Table1's cursor and then moves the cursor on. The first group
 * injects a ScriptedClient through make() and seeds nav_online_szamlak, mszkifej and
 * mszkifej_deviza directly, so call order, header statuses, labels and pauses can be checked
 * exactly. The later groups run the scheduler with its own client against the fixture's local
 * service, first in clean round-robin runs, then under injected HTTP and parse faults and a long
 * soak. Across the groups, failures must leave Timer1 running, nav_szemafor clear and no dialog
 * shown.
 */
#include "NavServiceFixture.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/settings/Settings.h"
#include "invoicing/ReportState.h"
#include "reporting/HttpTransport.h"
#include "reporting/SendScheduler.h"
#include "reporting/TFnavonline_indy.h"
#include <QElapsedTimer>
#include <QHash>
#include <QTest>
#include <QSqlQuery>
#include <functional>
#include <iostream>

namespace {

// Reads one cell as text; the table and column names are pasted into the SQL inside double quotes
// and only the key is bound, so the names must come from the test itself.
QString column(const QString& table, const QString& keyColumn, const QString& key, const QString& col)
{
    return db::Database::instance()
        .scalar(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ?").arg(col, table, keyColumn), {key})
        .toString();
}
// Send records are keyed by szamlaszam, which holds the invoice code plus the kind, for example
// "2026-00001/BSZ".
QString recordText(const QString& key, const QString& col) { return column("nav_online_szamlak", "szamlaszam", key, col); }

// A send record of a closed invoice in the reporting state its columns imply: never
// submitted, accepted and followed, done, or rejected.
void addRecord(const QString& key, const QString& transaction = {}, const QString& state = {}, const QString& message = {})
{
    // The first test that matches wins: with no transaction the record counts as never submitted,
    // whatever state is passed; ("T3", "Feldolgozás alatt") matches none of the results, so it
    // becomes "befogadva"; ("T5", "Hiba!") becomes "elutasítva".
    const QString allapot = transaction.isEmpty()   ? "lezárva"
        : state.startsWith("Rendben")               ? "kész"
        : state == "Elutasítva" || state == "Hiba!" ? "elutasítva"
                                                    : "befogadva";
    db::Database::instance().exec(
        "INSERT INTO nav_online_szamlak (szamlaszam, szamla_valid, tranzakction_id, result_kod, result_message, allapot) "
        "VALUES (?, 'Valid', ?, ?, ?, ?)",
        {key, transaction, state, message, allapot});
}

// Does what the test tells it and notes every call; `fault` runs first on each call.
class ScriptedClient : public SchedulerClient {
public:
    // Answers the scheduler's connectivity check from the test-set flag, so a tick can be made to
    // see no internet.
    bool internet() override { return online; }
    // Decides between submit and query from ReportState rather than from the stored columns, and
    // changes the database the way a real outcome would, so the scheduler sees the record move on.
    ReportOutcome report(const QString& kod, const QString& kind) override
    {
        // Rebuilds the record key from the two arguments: "2026-00001" and "DEV" give
        // "2026-00001/DEV".
        const QString key = kod + "/" + kind;
        const bool submit = ReportState::ofKey(key) == ReportState::State::Closed;
        // The call is logged before the fault runs, so a failing call still shows up in calls.
        calls << (submit ? "submit " : "query ") + key;
        // A fault that throws leaves the record exactly as the tick found it, because nothing has
        // been written yet.
        if (fault)
            fault();
        if (submit) {
            // A submission stores "T-" plus the code as transaction and marks the record accepted,
            // so the next visit to it becomes a query.
            db::Database::instance().exec(
                "UPDATE nav_online_szamlak SET tranzakction_id = ?, result_kod = 'Befogadva' WHERE szamlaszam = ?",
                {"T-" + kod, key});
            ReportState::setAccepted(key);
            return {ReportOutcome::Kind::Accepted, "Befogadva", {}};
        }
        // Keys without a scripted answer finish on their first query.
        const QString answer = answers.value(key, "Rendben");
        db::Database::instance().exec("UPDATE nav_online_szamlak SET result_kod = ? WHERE szamlaszam = ?", {answer, key});
        if (answer == "Rendben") {
            ReportState::setDone(key);
            return {ReportOutcome::Kind::Done, answer, {}};
        }
        // Any answer other than "Rendben" keeps the record accepted and in view, so it is queried
        // again on a later round.
        return {ReportOutcome::Kind::Accepted, answer, {}};
    }
    // Per-test controls and the call log; fault is empty unless a test sets it.
    bool online = true;
    QStringList calls;
    QHash<QString, QString> answers;
    std::function<void()> fault;
};

// Each test starts with both settings flags off and with printable headers for three forint
// invoices and one foreign-currency invoice, so status changes written by the scheduler can be
// read back.
class SchedulerTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        settings().nav_szemafor = false;
        settings().automata_mod = false;
        for (const char* kod : {"2026-00001", "2026-00002", "2026-00003"})
            db::Database::instance().exec("INSERT INTO mszkifej (KOD, nav_status) VALUES (?, 'Nyomtatható')", {kod});
        db::Database::instance().exec("INSERT INTO mszkifej_deviza (KOD, nav_status) VALUES ('2026-00001', 'Nyomtatható')");
    }
    SendScheduler& make()
    {
        // The raw pointer is taken before ownership moves into the scheduler; it stays valid only
        // as long as that scheduler lives, and a second make() replaces both.
        auto c = std::make_unique<ScriptedClient>();
        client = c.get();
        scheduler = std::make_unique<SendScheduler>(std::move(c));
        // FormCreate sets up the timer and the view; ticks are only driven after it has run.
        scheduler->FormCreate();
        return *scheduler;
    }
    QStringList view()
    {
        QStringList keys;
        auto& t = scheduler->Table1;
        // The current row is remembered by id and restored after the walk, because the next tick
        // starts from the cursor; an empty view has no row to restore, marked by -1.
        const qint64 at = t.isEmpty() ? -1 : t.currentId();
        for (t.first(); !t.eof(); t.next())
            keys << t.text("szamlaszam");
        if (at >= 0)
            t.moveToId(at);
        return keys;
    }
    std::unique_ptr<SendScheduler> scheduler;
    ScriptedClient* client = nullptr;
};

TEST_F(SchedulerTest, CreationSetsTheIntervalAndItsLabelAndStartsTheTimer)
{
    SendScheduler& s = make();
    // The interval is 5000 ms, and the label shows the same pause in seconds.
    EXPECT_EQ(s.Timer1.interval(), 5000);
    EXPECT_TRUE(s.Timer1.isActive());
    EXPECT_EQ(s.Lbekuldesi_ciklus, "Beküldési kisérletek közötti szünet: 5 másodperc");
}

TEST_F(SchedulerTest, OneRecordPerTickInRoundRobinUntilEveryOneIsDoneOrRejected)
{
    // Seven records cover every state that addRecord derives; the done one is left out of the
    // view, and the rejected and failed ones stay in it.
    addRecord("2026-00001/BSZ");                    // never submitted
    addRecord("2026-00002/BSZ", "T2", "Befogadva"); // received
    addRecord("2026-00009/BSZ", "T9", "Rendben");   // done: not in the view
    addRecord("2026-00004/BSZ", "T4", "Elutasítva", "Hibás adószám");
    addRecord("2026-00005/BSZ", "T5", "Hiba!");
    addRecord("2026-00001/DEV"); // the foreign-currency twin
    addRecord("2026-00003/BSZ", "T3", "Feldolgozás alatt");
    SendScheduler& s = make();
    client->answers["2026-00003/BSZ"] = "Feldolgozás alatt";
    EXPECT_EQ(
        view(),
        QStringList({"2026-00001/BSZ", "2026-00002/BSZ", "2026-00004/BSZ", "2026-00005/BSZ", "2026-00001/DEV", "2026-00003/BSZ"}))
        << "done records leave the view, rejected ones stay";

    // One tick per row of the view: the rejected and failed rows each use up a tick without a
    // client call.
    for (int i = 0; i < 6; ++i)
        s.Timer1Timer();
    EXPECT_EQ(client->calls,
              QStringList({"submit 2026-00001/BSZ", "query 2026-00002/BSZ", "submit 2026-00001/DEV", "query 2026-00003/BSZ"}))
        << "the rejected and the failed record are passed over";
    // Two submissions, each followed by the scheduler's step pause, counted by the fixture's
    // clock.
    EXPECT_EQ(clock.paused, 2 * SendScheduler::kStepPause) << "each submission waits before the next step";
    // A query that ends "Rendben" marks the invoice header and stamps siker_bek with the fixture
    // clock's time.
    EXPECT_EQ(column("mszkifej", "KOD", "2026-00002", "nav_status"), "Beküldve,OK");
    EXPECT_EQ(column("mszkifej", "KOD", "2026-00002", "siker_bek"), "2026.03.10 10:30:02");
    EXPECT_EQ(column("mszkifej", "KOD", "2026-00001", "nav_status"), "Nyomtatható") << "only submitted yet";

    // Second round: the submitted ones are queried, the one still processing again.
    client->answers["2026-00003/BSZ"] = "Rendben";
    client->calls.clear();
    for (int i = 0; i < 6 && !client->calls.contains("query 2026-00003/BSZ"); ++i)
        s.Timer1Timer();
    EXPECT_EQ(client->calls, QStringList({"query 2026-00001/BSZ", "query 2026-00001/DEV", "query 2026-00003/BSZ"}));
    EXPECT_EQ(column("mszkifej", "KOD", "2026-00001", "nav_status"), "Beküldve,OK");
    // The DEV kind writes its status to mszkifej_deviza rather than mszkifej.
    EXPECT_EQ(column("mszkifej_deviza", "KOD", "2026-00001", "nav_status"), "Beküldve,OK") << "by the key's kind";
    EXPECT_EQ(column("mszkifej", "KOD", "2026-00003", "nav_status"), "Beküldve,OK");
    // Only the two rejected records remain in the view, in their original order.
    EXPECT_EQ(view(), QStringList({"2026-00004/BSZ", "2026-00005/BSZ"}));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(" | ").toStdString();
}

// One fault scenario; an empty expected text means the test only checks that some message was
// stored.
struct FaultCase {
    const char* name;
    std::function<void()> fault;
    QString expected; // the text recorded on the send record and in the log line
};

// Every kind of failure inside a tick has to be caught: a client error is stored as is, a database
// error gets a prefix, and a dialog raised by the client is turned into record text instead of
// being shown.
TEST_F(SchedulerTest, FailingTickRestoresTimerAndFlagsRecordsTheFailureAndGoesOn)
{
    const QList<FaultCase> cases{
        {"client error", [] { throw NavError("A válasz nem XML dokumentum."); }, "A válasz nem XML dokumentum."},
        {"database error", [] { throw db::DbError("disk I/O error"); }, "Adatbázis hiba: disk I/O error"},
        {"a box the client shows in any mode",
         [] { platform::dialogs().message("Hibás formátum vagy nincs internet hizzáférés."); },
         "Hibás formátum vagy nincs internet hizzáférés."},
        {"anything else", [] { throw 42; }, ""},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same two accepted records and a new scheduler.
        db::Database::instance().exec("DELETE FROM nav_online_szamlak");
        addRecord("2026-00001/BSZ", "T1", "Befogadva");
        addRecord("2026-00002/BSZ", "T2", "Befogadva");
        // Reset for every case, so the check after the tick compares against a known starting
        // value.
        settings().automata_mod = false;
        SendScheduler& s = make();
        client->fault = c.fault;
        // For the dialog case, which does not throw, the query goes on; this answer keeps the
        // record open instead of finishing it.
        client->answers["2026-00001/BSZ"] = "Befogadva";
        s.Timer1Timer();
        EXPECT_TRUE(s.Timer1.isActive());
        EXPECT_FALSE(settings().nav_szemafor);
        EXPECT_FALSE(settings().automata_mod) << "as the tick found it";
        const QString message = recordText("2026-00001/BSZ", "result_message");
        // A thrown int has no text, so only a non-empty message is required.
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(message, c.expected);
            EXPECT_TRUE(s.logLine.endsWith("2026-00001/BSZ: " + c.expected)) << s.logLine.toStdString();
        } else {
            EXPECT_FALSE(message.isEmpty());
        }
        EXPECT_FALSE(recordText("2026-00001/BSZ", "last_result_time").isEmpty());
        EXPECT_TRUE(dialogs.shown.isEmpty()) << "nothing modal while unattended";
        client->fault = {};
        s.Timer1Timer();
        // After a failure the cursor has still moved, so the clean tick queries the second record.
        EXPECT_EQ(client->calls.last(), "query 2026-00002/BSZ") << "the next tick takes the next record";
    }
}

// Two skipped ticks, one because nav_szemafor is set and one because the client reports no
// internet; each still advances the cursor.
TEST_F(SchedulerTest, TickWithTheFlagSetOrInternetOffOnlyMovesOn)
{
    addRecord("2026-00001/BSZ");
    addRecord("2026-00002/BSZ");
    SendScheduler& s = make();
    settings().nav_szemafor = true;
    s.Timer1Timer();
    EXPECT_TRUE(settings().nav_szemafor) << "another window's pause is left alone";
    settings().nav_szemafor = false;
    client->online = false;
    s.Timer1Timer();
    EXPECT_TRUE(client->calls.isEmpty());
    // Two moves over a two-row view wrap back to the first row.
    EXPECT_EQ(s.Table1.text("szamlaszam"), "2026-00001/BSZ") << "two moves: round and back to the first";
    EXPECT_EQ(s.Lnav_szemafor, "A funkció bekapcsolva.");
    EXPECT_TRUE(s.Timer1.isActive());
}

TEST_F(SchedulerTest, EmptyViewAndClosedTableOnlyUpdateTheLabels)
{
    SendScheduler& s = make();
    s.Timer1Timer();
    EXPECT_EQ(s.Lnav_szemafor, "A funkció bekapcsolva.");
    EXPECT_EQ(s.L_processing, "Jelenleg nincs beküldési tevékenység.");
    EXPECT_TRUE(client->calls.isEmpty());
    s.Table1.close();
    s.Timer1Timer();
    EXPECT_EQ(s.Lnav_szemafor, "A funkció jelenleg blokkolva.");
    EXPECT_TRUE(s.Timer1.isActive());
    EXPECT_EQ(s.ticks, 2);
}

} // namespace

namespace {

// The scheduler with the program's own client against the local authority service.
class SchedulerServiceTest : public NavServiceTest {
protected:
    // Scheduler tests that use the program's own client against the fixture's local service;
    // TearDown destroys the scheduler before the base fixture is torn down.
    SchedulerServiceTest() : NavServiceTest(5000) {}
    void SetUp() override
    {
        NavServiceTest::SetUp();
        settings().nav_szemafor = false;
        settings().automata_mod = false;
    }
    void TearDown() override
    {
        // The scheduler is destroyed first, while the service and database it uses are still up.
        scheduler.reset();
        NavServiceTest::TearDown();
    }
    // An invoice of 2020.07.01 that must be reported, and its open send record.
    void openInvoice(const QString& kod, bool deviza = false, const QString& transaction = {}, const QString& state = {})
    {
        // The invoice has one line of quantity 1 at 27 %, with unit price 400000 in forint, or
        // 1000 in EUR at a rate of 360; it is closed in the table that matches its kind, and its
        // send record carries the /DEV or /BSZ suffix.
        QVariantMap h;
        if (deviza)
            h = {{"DEVIZAKOD", "EUR"}, {"ARFOLYAM", 360.0}};
        addInvoice(kod, {{"Gép", 1, "Darab", deviza ? 1000.0 : 400000.0, 27}}, h, deviza);
        db::Database::instance().exec(
            QString("UPDATE %1 SET LEZARVA = 'L' WHERE KOD = ?").arg(deviza ? "mszkifej_deviza" : "mszkifej"), {kod});
        addRecord(kod + (deviza ? "/DEV" : "/BSZ"), transaction, state);
        // A pre-existing transaction is registered with the service, so status queries for it are
        // answered.
        if (!transaction.isEmpty())
            service.transactions << transaction;
    }
    SendScheduler& make()
    {
        // No client is passed, so the scheduler builds its own and talks to the service over HTTP.
        scheduler = std::make_unique<SendScheduler>();
        scheduler->FormCreate();
        return *scheduler;
    }
    int count(const QString& operation) const
    {
        int n = 0;
        for (const auto& r : service.requests)
            n += r.operation == operation;
        return n;
    }
    std::unique_ptr<SendScheduler> scheduler;
};

TEST_F(SchedulerServiceTest, ThreeOpenRecordsAreFinishedInRoundRobin)
{
    openInvoice("2020-00001");                                        // never submitted
    openInvoice("2020-00002", false, "400000000000091", "Befogadva"); // RECEIVED
    openInvoice("2020-00003", false, "400000000000092", "Feldolgozás alatt");
    // One answer per status query, in the order the ticks ask: the submission's own query,
    // the received one, the processing one, then everything is done.
    service.statusScript = {"RECEIVED", "DONE", "PROCESSING", "DONE"};
    SendScheduler& s = make();
    // The tick count is capped, so a view that never empties fails the test instead of looping
    // forever.
    for (int i = 0; i < 8 && !s.Table1.isEmpty(); ++i)
        s.Timer1Timer();
    EXPECT_TRUE(s.Table1.isEmpty()) << s.logLine.toStdString();
    // Only the never-submitted record is sent, and all the requests share one token exchange.
    EXPECT_EQ(count("manageInvoice"), 1);
    EXPECT_EQ(count("tokenExchange"), 1);
    for (const char* kod : {"2020-00001", "2020-00002", "2020-00003"}) {
        EXPECT_EQ(column("mszkifej", "KOD", kod, "nav_status"), "Beküldve,OK") << kod;
        EXPECT_EQ(recordText(QString(kod) + "/BSZ", "result_kod"), "Rendben") << kod;
    }
    EXPECT_TRUE(s.Timer1.isActive());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(" | ").toStdString();
}

TEST_F(SchedulerServiceTest, FaultsOfTheServiceNeverStopTheScheduler)
{
    // The short timeout lets the Stall mode end quickly; it is set back to 5000 before the
    // recovery phase.
    HttpTransport::setDefaultTimeoutMs(300);
    openInvoice("2020-00001");
    openInvoice("2020-00002", true);
    openInvoice("2020-00003", false, "400000000000093", "Befogadva");
    SendScheduler& s = make();
    // Three ticks per fault mode, and after every tick the timer must still be running and the
    // flag clear.
    for (LocalNavService::Mode m : {LocalNavService::Mode::Http500,
                                    LocalNavService::Mode::Garbage,
                                    LocalNavService::Mode::HtmlBody,
                                    LocalNavService::Mode::Stall}) {
        service.setMode(m);
        for (int i = 0; i < 3; ++i) {
            s.Timer1Timer();
            EXPECT_TRUE(s.Timer1.isActive());
            EXPECT_FALSE(settings().nav_szemafor);
        }
    }
    // The single transaction is the one openInvoice registered for 2020-00003.
    EXPECT_EQ(service.transactions.size(), 1) << "nothing was accepted while the service failed";
    EXPECT_FALSE(recordText("2020-00003/BSZ", "result_message").isEmpty()) << "the failure is on the record";
    EXPECT_FALSE(s.logLine.isEmpty());
    service.setMode(LocalNavService::Mode::Normal);
    HttpTransport::setDefaultTimeoutMs(5000);
    // Once the service is normal again, each record must finish within 12 ticks; the deviza
    // invoice must end up reported too.
    for (int i = 0; i < 12 && !s.Table1.isEmpty(); ++i)
        s.Timer1Timer();
    EXPECT_TRUE(s.Table1.isEmpty()) << s.logLine.toStdString();
    EXPECT_EQ(column("mszkifej_deviza", "KOD", "2020-00002", "nav_status"), "Beküldve,OK");
    EXPECT_EQ(service.transactions.size(), 3) << "each invoice accepted once";
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(" | ").toStdString();
}

} // namespace

namespace {

// A long run: open records of both kinds while one request in five fails (a lost reply among them).
// Afterwards every record is done or rejected and in view, none was accepted twice, and the
// scheduler still ticks. The suite runs 20 records; VARNOLT_SOAK_RECORDS=500 runs the full
// soak (about two minutes, most of it TLS set-up and file syncs of the client).
TEST_F(SchedulerServiceTest, SoakOfOpenRecordsWithFailingService)
{
    // A positive value of the environment variable sets the record count; otherwise 20 records are
    // used.
    const int n =
        qEnvironmentVariableIntValue("VARNOLT_SOAK_RECORDS") > 0 ? qEnvironmentVariableIntValue("VARNOLT_SOAK_RECORDS") : 20;
    // All the inserts go into a single transaction, which is committed once at the end.
    db::Database::instance().exec("BEGIN");
    for (int i = 1; i <= n; ++i)
        openInvoice(QString("2020-%1").arg(i, 5, 10, QChar('0')), i % 2 == 0);
    db::Database::instance().exec("COMMIT");
    // Most submissions are still processing at first; one in ten is rejected.
    service.statusScript.clear();
    // Every tenth answer, starting at index 5, is ABORTED; of the others, each index divisible by
    // 3 is PROCESSING: index 0 PROCESSING, 1 DONE, 5 ABORTED, 6 PROCESSING, 15 ABORTED.
    for (int i = 0; i < 4 * n; ++i)
        service.statusScript << (i % 10 == 5 ? "ABORTED" : i % 3 == 0 ? "PROCESSING" : "DONE");
    service.statusScript << "DONE";
    service.statusMessage = "A vevő adószáma nem érvényes.";
    HttpTransport::setDefaultTimeoutMs(200);
    service.checkRequests = false; // the soak is about the scheduler, not the request schema
    // One request in five fails; a lost reply of an accepted submission among them.
    const QList<LocalNavService::Mode> faults{LocalNavService::Mode::DropReply,
                                              LocalNavService::Mode::Http500,
                                              LocalNavService::Mode::Garbage,
                                              LocalNavService::Mode::CloseAfterRead,
                                              LocalNavService::Mode::HtmlBody,
                                              LocalNavService::Mode::Stall};
    int request = 0;
    // Every fifth request gets a fault chosen in turn: request 5 gives (5/5) % 6 = 1, Http500,
    // request 10 gives Garbage, and DropReply first comes at request 30.
    service.faultFor = [&](const QString&) {
        ++request;
        return request % 5 == 0 ? faults[(request / 5) % faults.size()] : LocalNavService::Mode::Normal;
    };
    SendScheduler& s = make();
    int tick = 0;
    // A record is open while it has no result yet or a result other than "Rendben" or
    // "Elutasítva".
    const auto open = [] {
        return db::Database::instance()
            .scalar("SELECT COUNT(*) FROM nav_online_szamlak WHERE result_kod IS NULL OR "
                    "(result_kod <> 'Rendben' AND result_kod <> 'Elutasítva')")
            .toInt();
    };
    // At most 12 ticks per record; an ASSERT ends the test at the first tick that stops the timer
    // or leaves the flag set.
    while (open() > 0 && tick < 12 * n) {
        s.Timer1Timer();
        ASSERT_TRUE(s.Timer1.isActive()) << "tick " << tick;
        ASSERT_FALSE(settings().nav_szemafor) << "tick " << tick;
        ++tick;
    }
    service.faultFor = {};
    // An unknown outcome is settled only once the authority's list, asked long enough after
    // the send, covers the whole time the request could have arrived: with the faults off and
    // the authority's clock running a minute a tick, the last ones settle within seconds.
    QElapsedTimer settling;
    settling.start();
    // qWait lets queued events run between ticks, and each tick moves the service's clock forward
    // one minute; the loop gives up after 30 s.
    while (open() > 0 && settling.elapsed() < 30000) {
        s.Timer1Timer();
        QTest::qWait(50);
        service.clockOffsetMs += 60 * 1000;
        ++tick;
    }
    // Each record still open is reported with its state, send time and message, so a failure shows
    // which records got stuck.
    QSqlQuery left = db::Database::instance().exec(
        "SELECT szamlaszam, allapot, kuldes_ideje, result_message FROM nav_online_szamlak WHERE result_kod IS NULL OR "
        "(result_kod <> 'Rendben' AND result_kod <> 'Elutasítva')");
    while (left.next())
        ADD_FAILURE() << "left open: " << left.value(0).toString().toStdString() << " " << left.value(1).toString().toStdString()
                      << " " << left.value(2).toString().toStdString() << " " << left.value(3).toString().toStdString();
    EXPECT_EQ(open(), 0) << "after " << tick << " ticks: " << s.logLine.toStdString();
    // Each invoice must arrive exactly once, dropped replies included, and no id may be repeated.
    EXPECT_EQ(service.invoices.size(), n) << "every invoice reached the authority";
    for (auto it = service.invoices.begin(); it != service.invoices.end(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << " was submitted twice";
    EXPECT_EQ(service.repeatedIds, 0);
    const int rejected =
        db::Database::instance().scalar("SELECT COUNT(*) FROM nav_online_szamlak WHERE result_kod = 'Elutasítva'").toInt();
    EXPECT_GT(rejected, 0);
    // Done records leave the view, so what remains is exactly the rejected ones.
    EXPECT_EQ(s.Table1.recordCount(), rejected) << "rejected records stay in view";
    // Every record that was not rejected has marked its header in whichever of the two tables
    // holds it.
    EXPECT_EQ(
        db::Database::instance().scalar("SELECT COUNT(*) FROM mszkifej WHERE nav_status = 'Beküldve,OK'").toInt()
            + db::Database::instance().scalar("SELECT COUNT(*) FROM mszkifej_deviza WHERE nav_status = 'Beküldve,OK'").toInt(),
        n - rejected);
    // One more tick must still be counted, showing the loop survived the whole run.
    const int ticks = s.ticks;
    s.Timer1Timer();
    EXPECT_EQ(s.ticks, ticks + 1);
    EXPECT_TRUE(s.Timer1.isActive());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.mid(0, 3).join(" | ").toStdString();
    std::cout << "[ soak ] " << n << " records finished in " << tick << " ticks, " << rejected << " rejected, "
              << service.requests.size() << " requests\n";
}

} // namespace
