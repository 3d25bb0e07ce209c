#include "reporting/NavSend.h"
#include "core/settings/AppStartup.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/DbError.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "reporting/NavSession.h"
#include "reporting/TFnavonline_indy.h"

namespace {

const QString kHibas = QStringLiteral("Hibás");
const QString kUnknownText = QStringLiteral(
    "A számla beküldésének eredménye nem ismert: a NAV válasza nem érkezett meg.\r"
    "A számla lezárva marad; a program a NAV-nál ellenőrzi, mielőtt újra beküldené "
    "(státusz lekérdezés).");

// Hides the busy window however the send ends.
class BusyGuard {
public:
    explicit BusyGuard(const NavSend::Busy& b) : busy_(b) {}
    ~BusyGuard() { set(QString()); }
    void set(const QString& text) const
    {
        if (busy_)
            busy_(text);
    }

private:
    const NavSend::Busy& busy_;
};

// The client's own failures are silent in unattended mode; the driver's are not.
bool tellClient(const QString& text)
{
    if (settings().automata_mod)
        return false;
    platform::dialogs().message(text);
    return true;
}

// The send records ordered by id, as every reader of them expects.
struct Records {
    db::Dataset table{QStringLiteral("nav_online_szamlak")};
    Records()
    {
        table.setOrder({QStringLiteral("id")});
        table.open();
    }
};

ReportOutcome failed(bool told) { return ReportOutcome{kHibas, false, false, told}; }

// Asks the authority about a submission of unknown outcome. Returns the outcome when the
// question settles the send (held, or not answered); nothing when the invoice is to be sent anew.
std::optional<ReportOutcome> settleUnknown(NavSession& s, const QString& invoiceNumber)
{
    const NavSession::CheckStep c = s.checkInvoice(invoiceNumber);
    if (!c.ok) {
        ReportOutcome o;
        o.unknown = true;
        o.state = s.store.text(QStringLiteral("result_kod"));
        o.told = tellClient(c.error + QStringLiteral("\r\r") + kUnknownText);
        return o;
    }
    if (!c.held)
        return std::nullopt;
    // The authority holds the invoice: it is reported, and is not sent again.
    s.store.write({{"result_kod", QStringLiteral("Rendben")}, {"result_message", QString()},
                   {"last_result_time", NavSend::NowStringbe()}});
    return ReportOutcome{QStringLiteral("Rendben"), true, false, false};
}

// Step 5: the status of an accepted submission.
ReportOutcome queryAccepted(NavSession& s, const BusyGuard& b)
{
    b.set(QStringLiteral("5/5 Várakozás a NAV feldolgozás eredményére..."));
    platform::clock().pause(2000);
    const NavSession::StatusStep st = s.queryStatus();
    ReportOutcome o{s.store.text(QStringLiteral("result_kod")), true, false, false};
    // A failed query leaves the state as it was; its errors are shown in unattended mode too.
    if (st.queried && !st.ok) {
        platform::dialogs().message(st.error);
        o.told = true;
    }
    return o;
}

ReportOutcome send(const QString& kod, const InvoiceKind& kind, const BusyGuard& b)
{
    Records records;
    NavSession s(records.table);
    const QString key = kind.sendKey(kod);
    s.store.locateOrAppend(key);

    // An accepted submission that is done or still open is only queried again: a second
    // submission would report the invoice twice, and its document must stay as reported.
    const QString state = s.store.text(QStringLiteral("result_kod"));
    if (state == QLatin1String("Rendben"))
        return ReportOutcome{state, true, false, false};
    if (NavSend::hasLiveTransaction(records.table)) {
        if (NavSend::isDone(s.store.text(QStringLiteral("result_kod"))))
            return ReportOutcome{s.store.text(QStringLiteral("result_kod")), true, false, false};
        return queryAccepted(s, b);
    }
    if (const auto invoiceNumber = s.store.unresolvedSubmission(key)) {
        if (!startup::internetnet_check()) {
            platform::dialogs().message(kUnknownText);
            return ReportOutcome{s.store.text(QStringLiteral("result_kod")), false, true, true};
        }
        if (auto settled = settleUnknown(s, *invoiceNumber))
            return *settled;
    }

    // This attempt's outcome alone counts: nothing of an earlier attempt may be read as it,
    // and a record left to the scheduler must not keep a final state it would skip.
    s.store.write({{"tranzakction_id", QString()}, {"result_kod", QString()}, {"result_message", QString()}});

    b.set(QStringLiteral("2/5 Számla tartalmi ellenőrzése( Validálás)..."));
    const NavSession::DocumentStep d = s.buildDocument();
    if (!d.valid) {
        QString text = QStringLiteral("Lezárás, beküldés megszakítva mert a számla formailag hibás.");
        if (!d.error.isEmpty())
            text += QStringLiteral("\r\r") + d.error;
        platform::dialogs().message(text);
        return failed(true);
    }
    s.store.write({{"szamla_valid", QStringLiteral("Valid")}, {"lezaras_idopontja", NavSend::NowStringbe()}});
    db::Database::instance().exec(QStringLiteral("UPDATE \"%1\" SET szamla_valid = ? WHERE KOD = ?").arg(kind.headerTable),
                                  {QStringLiteral("Helyes"), kod});

    if (!startup::internetnet_check()) {
        platform::dialogs().message(QStringLiteral("A beküldés jelenleg nem lehetséges mert nincs internet elérés.\r"
                                                   "A feladatot átvette az ütemező."));
        return failed(true);
    }

    // One failure, one message: a step that fails ends the send.
    b.set(QStringLiteral("3/5 Kapcsolatfelvétel a NAV szerverével..."));
    const NavSession::TokenStep t = s.exchangeToken();
    if (!t.ok)
        return failed(tellClient(t.error));
    const NavSession::Decrypted token = NavSession::decryptToken(t.encoded, s.builder.credentials.exchangeKey);
    if (!token.ok)
        return failed(tellClient(token.error));

    b.set(QStringLiteral("4/5 Számla elektronikus beküldése.."));
    NavSession::SubmitStep sub = s.prepareSubmission(d.storno ? QStringLiteral("S") : QStringLiteral("C"), token.token);
    sub = s.submit(sub, d.invoiceNumber);
    if (sub.unknown) {
        ReportOutcome o;
        o.unknown = true;
        o.told = tellClient(sub.error + QStringLiteral("\r\r") + kUnknownText);
        return o;
    }
    if (!sub.accepted)
        return failed(tellClient(sub.error));
    return queryAccepted(s, b);
}

} // namespace

QString NavSend::NowStringbe() { return TFnavonline_indy::NowStringbe(); }

bool NavSend::isDone(const QString& state) { return state.left(7) == QLatin1String("Rendben"); }

bool NavSend::isFailed(const QString& state)
{
    return state == QStringLiteral("Elutasítva") || state == QLatin1String("Hiba!");
}

bool NavSend::hasLiveTransaction(const db::FieldReader& r)
{
    return !r.text(QStringLiteral("tranzakction_id")).isEmpty() && !isFailed(r.text(QStringLiteral("result_kod")));
}

ReportOutcome NavSend::submitInvoice(const QString& kod, const QString& kind, const Busy& busy)
{
    BusyGuard b(busy);
    b.set(QStringLiteral("1/5 Beküldés előkészítése..."));
    try {
        return send(kod, InvoiceKind::ofCode(kind), b);
    } catch (const NavError& e) {
        platform::dialogs().error(e.text);
    } catch (const db::DbError& e) {
        platform::dialogs().error(QStringLiteral("Adatbázis hiba: %1").arg(e.message()));
    }
    return failed(true);
}

QString NavSend::nav_online_bekuldes(const QString& kod, const QString& kind, const Busy& busy)
{
    const ReportOutcome o = submitInvoice(kod, kind, busy);
    return o.accepted || o.unknown ? o.state : kHibas;
}

StatusOutcome NavSend::queryReportStatus(const QString& key, const Busy& busy)
{
    BusyGuard b(busy);
    b.set(QStringLiteral("Beküldött számla státuszának lekérdezése..."));
    StatusOutcome out;
    try {
        Records records;
        NavSession s(records.table);
        if (!s.store.locate(key))
            return out;
        out.kind = StatusOutcome::Kind::Read;
        if (s.store.text(QStringLiteral("tranzakction_id")).isEmpty()) {
            if (const auto invoiceNumber = s.store.unresolvedSubmission(key)) {
                const NavSession::CheckStep c = s.checkInvoice(*invoiceNumber);
                if (!c.ok) {
                    platform::dialogs().message(c.error);
                    out.kind = StatusOutcome::Kind::Failed;
                    return out;
                }
                if (!c.held) {
                    out.kind = StatusOutcome::Kind::NotHeld;
                    out.message = QStringLiteral("A NAV nem kapta meg a számlát: javítható, és újra le kell zárni.");
                    return out;
                }
                s.store.write({{"result_kod", QStringLiteral("Rendben")}, {"result_message", QString()},
                               {"last_result_time", NowStringbe()}});
            }
        } else {
            const NavSession::StatusStep st = s.queryStatus();
            if (st.queried && !st.ok) {
                // Errors of the status query are shown in unattended mode too.
                platform::dialogs().message(st.error);
                out.kind = StatusOutcome::Kind::Failed;
                return out;
            }
        }
        out.state = s.store.text(QStringLiteral("result_kod"));
        out.message = s.store.text(QStringLiteral("result_message"));
    } catch (const NavError& e) {
        platform::dialogs().message(e.text);
        out.kind = StatusOutcome::Kind::Failed;
    } catch (const db::DbError& e) {
        platform::dialogs().message(QStringLiteral("Adatbázis hiba: %1").arg(e.message()));
        out.kind = StatusOutcome::Kind::Failed;
    }
    return out;
}

QString NavSend::Nav_szamla_status(const QString& key)
{
    Records records;
    db::Dataset& t = records.table;
    if (t.isEmpty() || !t.locate(QStringLiteral("szamlaszam"), key))
        return QStringLiteral("Nincs");
    const QString state = t.text(QStringLiteral("result_kod"));
    if (isDone(state))
        return QStringLiteral("Rendben");
    return state + QLatin1Char('\r') + t.text(QStringLiteral("result_message"));
}

bool NavSend::tonline_szamlakFilterRecord(const db::Record& r)
{
    const QString state = r.text(QStringLiteral("result_kod"));
    return !isDone(state) && state != QStringLiteral("Elutasítva")
        && r.text(QStringLiteral("szamla_valid")) == QLatin1String("Valid");
}

int NavSend::pendingCount(db::Dataset& t)
{
    if (!t.isOpen())
        t.open();
    t.setFilter(&NavSend::tonline_szamlakFilterRecord);
    t.refresh();
    int n = 0;
    for (t.first(); !t.eof(); t.next())
        ++n;
    return n;
}

QString NavSend::pendingWarning(int count)
{
    return QStringLiteral("A program talált olyan nagy értékű számlát (") + QString::number(count)
        + QStringLiteral(" Db.)") + QLatin1Char('\r')
        + QStringLiteral("melynek beküldése kötelező az adóhatóság számára, és még nem fejeződött be.")
        + QLatin1Char('\r') + QLatin1Char('\r')
        + QStringLiteral("Indítsa el a feladatütemező pontot és biztosítson időt hogy az automata") + QLatin1Char('\r')
        + QStringLiteral("modul befejezhesse a beküldést.");
}
