/*
 * Runs the timed sending of pending invoice reports, one send record per timer tick. Each tick
 * stops the timer and reads the current row of Table1. If the internet check passes and no other
 * send holds the reporting flag, it hands the row's key to the client, then moves the cursor to
 * the next row. TickGuard puts recording message boxes and the scheduler's wait gate in place for
 * the tick, then restores them and the flags on every exit and restarts the timer unless stop()
 * ran. FormCreate must run first: until Table1 is open, a tick only sets the blocked label.
 */
#include "reporting/SendScheduler.h"
#include "core/db/Database.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "core/platform/ShowErrors.h"
#include "core/routines/Routines.h"
#include "core/settings/AppStartup.h"
#include "core/settings/Settings.h"
#include "invoicing/InvoiceKind.h"
#include "invoicing/ReportState.h"
#include "reporting/NavSend.h"
#include "reporting/TFnavonline_indy.h"
#include <QStringList>

namespace {

// The result_kod prefix of a finished record; the filter compares it with the first 7 characters.
const QString kRendben = QStringLiteral("Rendben");

class NavSchedulerClient : public SchedulerClient {
public:
    bool internet() override { return startup::internetnet_check(); }
    ReportOutcome report(const QString& kod, const QString& kind) override
    {
        return NavSend::report(kod, kind, ReportTrigger::Scheduler);
    }
};

// Whatever way a tick ends, the timer runs again (unless the scheduler was stopped) and the
// flags, the message boxes and the wait gate are as the tick found them.
class TickGuard {
public:
    // dialogs_ and gate_ take the current globals in the initializer list, before the body
    // replaces them, so the destructor can put back what the tick found.
    TickGuard(QTimer& timer, const bool& stopped, platform::Dialogs* dialogs, platform::WaitGate* gate)
        : timer_(timer), stopped_(stopped), dialogs_(&platform::dialogs()), gate_(platform::waitGate())
    {
        platform::setDialogs(dialogs);
        platform::setWaitGate(gate);
    }
    // Flags are restored only if takeFlags ran, so a tick that never claimed them leaves another
    // sender's values alone. stopped_ is a reference, so a stop() during the tick keeps the timer
    // off.
    ~TickGuard()
    {
        if (flagsTaken_) {
            settings().nav_szemafor = semafor_;
            settings().automata_mod = automata_;
        }
        platform::setDialogs(dialogs_);
        platform::setWaitGate(gate_);
        if (!stopped_)
            timer_.start();
    }
    // Holds the scheduler's flag and unattended mode for the rest of the tick.
    void takeFlags()
    {
        // The old values are saved before both are forced true, and the destructor writes them
        // back.
        AppSettings& s = settings();
        semafor_ = s.nav_szemafor;
        automata_ = s.automata_mod;
        flagsTaken_ = true;
        s.nav_szemafor = true;
        s.automata_mod = true;
    }
    TickGuard(const TickGuard&) = delete;
    TickGuard& operator=(const TickGuard&) = delete;

private:
    QTimer& timer_;
    const bool& stopped_;
    platform::Dialogs* dialogs_;
    platform::WaitGate* gate_;
    bool flagsTaken_ = false;
    bool semafor_ = false;
    bool automata_ = false;
};

// "\r\n" is replaced first so it becomes one space, not two; simplified() then trims and collapses
// runs, e.g. "a\r\nb\n  c" gives "a b c".
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

} // namespace

std::unique_ptr<SchedulerClient> makeNavSchedulerClient() { return std::make_unique<NavSchedulerClient>(); }

// A null client falls back to the program's NAV client. The timer repeats, but each tick stops it
// and the guard restarts it, so the interval counts from the end of a tick.
SendScheduler::SendScheduler(std::unique_ptr<SchedulerClient> client, QObject* parent)
    : QObject(parent), client_(client ? std::move(client) : makeNavSchedulerClient())
{
    Table1.setOrder({QStringLiteral("id")});
    Table1.setFilter(&SendScheduler::Table1FilterRecord);
    Timer1.setSingleShot(false);
    connect(&Timer1, &QTimer::timeout, this, &SendScheduler::Timer1Timer);
}

SendScheduler::~SendScheduler() { Timer1.stop(); }

// Matches any state that begins "Elutas" after trimming, e.g. " Elutasítva".
bool SendScheduler::isRejected(const QString& state) { return state.trimmed().startsWith(QStringLiteral("Elutas")); }

bool SendScheduler::Table1FilterRecord(const db::Record& r)
{
    // Done records leave the view; rejected ones stay, so the user sees what to correct.
    return r.text(QStringLiteral("result_kod")).left(7) != kRendben;
}

// Clears stopped_ and reopens the gate, so a scheduler ended by stop() can be started again;
// kInterval 5000 shows as 5 seconds.
void SendScheduler::FormCreate()
{
    stopped_ = false;
    gate_.open();
    Timer1.setInterval(kInterval);
    Lbekuldesi_ciklus = QStringLiteral("Beküldési kisérletek közötti szünet: ") + QString::number(kInterval / 1000)
        + QStringLiteral(" másodperc");
    Table1.open();
    Timer1.start();
    emit changed();
}

void SendScheduler::say(const QString& text)
{
    // Example log line: "14:03:22 123/BSZ: beküldés".
    logLine = platform::clock().now().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + oneLine(text);
    emit changed();
}

void SendScheduler::stop()
{
    // The flag is set before the gate shuts, so the guard of a tick now ending sees it and leaves
    // the timer stopped.
    stopped_ = true;
    Timer1.stop();
    gate_.shut();
}

void SendScheduler::Timer1Timer()
{
    // Stopped at once so no timeout can start a second tick while this one waits; the guard
    // restarts it.
    Timer1.stop();
    if (stopped_)
        return;
    // No box may wait for a user who is not there: what the client would show is kept for
    // the send record and the log line, and a question is answered No.
    platform::RecordingDialogs boxes;
    boxes.defaultAnswer = false;
    // The user may stop the scheduler while a tick waits for the authority.
    TickGuard guard(Timer1, stopped_, &boxes, &gate_);
    inTick_ = true;
    // Declared after the guard, so it is destroyed first: inTick_ is cleared and ticks counted
    // before the flags and dialogs are restored.
    struct Count {
        SendScheduler* self;
        ~Count()
        {
            self->inTick_ = false;
            ++self->ticks;
            emit self->changed();
        }
    } count{this};

    if (!Table1.isOpen()) {
        Lnav_szemafor = QStringLiteral("A funkció jelenleg blokkolva.");
        return;
    }
    // Kept outside the try so the handlers and advance() can use them; key stays empty if an
    // exception comes before it is read, and fail() then only logs.
    qint64 id = -1;
    int row = -1;
    QString key;
    try {
        // Checked before the empty test, so the indicator is repainted on every tick.
        const bool internet = client_->internet();
        Lnav_szemafor = QStringLiteral("A funkció bekapcsolva.");
        L_processing = QStringLiteral("Jelenleg nincs beküldési tevékenység.");
        emit changed();
        if (Table1.isEmpty())
            return; // nothing to locate
        // Captured before work(), because the refresh below may drop this row from the view.
        id = Table1.currentId();
        row = Table1.pos();
        key = Table1.text(QStringLiteral("szamlaszam")).trimmed();
        // When the flag is held or the internet is down, nothing is sent, but the cursor still
        // advances.
        if (!settings().nav_szemafor && internet) {
            guard.takeFlags();
            work();
            if (!boxes.shown.isEmpty() || !boxes.asked.isEmpty())
                fail(key, (boxes.shown + boxes.asked).join(QLatin1Char(' ')));
        }
    } catch (const std::exception& e) {
        fail(key, platform::errorText(e, platform::DbPrefix::Always));
    } catch (...) {
        fail(key, platform::unknownErrorText());
    }
    try {
        // The refresh reapplies the filter, so a record that has just become "Rendben" leaves the
        // view.
        Table1.refresh();
        advance(id, row);
    } catch (...) {
        // The next tick goes on from wherever the cursor stands.
    }
    L_processing = QStringLiteral("Jelenleg nincs beküldési tevékenység.");
}

void SendScheduler::work()
{
    const QString key = Table1.text(QStringLiteral("szamlaszam")).trimmed();
    if (key.isEmpty())
        return;
    // Nothing sends an open invoice: only closed ones whose report is pending are worked on.
    const ReportState::State state = ReportState::ofKey(key);
    if (state != ReportState::State::Closed && state != ReportState::State::Sent && state != ReportState::State::Accepted)
        return;
    // "123/BSZ" gives kod "123" and kind "BSZ"; everything after the first slash is the kind.
    const QString kod = key.section(QLatin1Char('/'), 0, 0);
    const QString kind = key.section(QLatin1Char('/'), 1).trimmed().toUpper();
    if (kind != QLatin1String("BSZ") && kind != QLatin1String("DEV")) {
        fail(key, QStringLiteral("Ismeretlen számlatípus a beküldési azonosítóban: %1").arg(key));
        return;
    }
    // An accepted record only has its status queried; closed or sent ones are submitted, followed
    // by a kStepPause (2 s) wait.
    const bool submitting = state != ReportState::State::Accepted;
    if (submitting) {
        L_processing = QStringLiteral("Számla beküldése folyamatban...");
        say(key + QStringLiteral(": beküldés"));
    } else {
        L_processing = QStringLiteral("Feldolgozási eredmény kiolvasása folyamatban...");
        say(key + QStringLiteral(": eredmény lekérdezése"));
    }
    const ReportOutcome o = client_->report(kod, kind);
    if (submitting)
        platform::clock().pause(kStepPause);

    switch (o.kind) {
    case ReportOutcome::Kind::Done:
        say(key + QStringLiteral(": Rendben"));
        break;
    case ReportOutcome::Kind::Rejected:
        say(key + QStringLiteral(": ") + oneLine(o.message.isEmpty() ? o.state : o.message));
        break;
    // A message counts as a failure and goes to the send record; a bare state is only logged.
    default:
        if (!o.message.isEmpty())
            fail(key, o.message);
        else if (!o.state.isEmpty())
            say(key + QStringLiteral(": ") + o.state);
        break;
    }
}

void SendScheduler::fail(const QString& key, const QString& text)
{
    const QString line = oneLine(text);
    say((key.isEmpty() ? QString() : key + QStringLiteral(": ")) + line);
    if (key.isEmpty())
        return;
    try {
        // Done and rejected records keep their text. COALESCE lets a row with NULL result_kod
        // match, because NULL NOT LIKE gives NULL. The message is cut to 200 characters.
        db::Database::instance().exec(QStringLiteral("UPDATE nav_online_szamlak SET result_message = ?, last_result_time = ? "
                                                     "WHERE szamlaszam = ? AND COALESCE(result_kod, '') NOT LIKE 'Rendben%' "
                                                     "AND COALESCE(result_kod, '') NOT LIKE 'Elutas%'"),
                                      {line.left(200), NavSend::NowStringbe(), key});
    } catch (...) {
        // The log line still tells it.
    }
}

// With ids 3, 7 and 9 in view, a tick on 9 wraps to 3. If 7 left the view, its row index 1 now
// holds 9, which becomes the next; an index past the end falls back to 0.
void SendScheduler::advance(qint64 id, int row)
{
    if (Table1.isEmpty())
        return;
    if (id >= 0 && Table1.moveToId(id)) {
        Table1.next();
        if (Table1.eof())
            Table1.first();
        return;
    }
    // The row left the view: the one now in its place is the next.
    Table1.moveTo(row >= 0 && row < Table1.recordCount() ? row : 0);
}
