#include "invoicing/InvoiceClosing.h"
#include "core/routines/Routines.h"
#include "core/settings/Settings.h"
#include "core/db/Dataset.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/ReportingRules.h"
#include "invoicing/ReportState.h"
#include "core/db/Database.h"

namespace {

const QString kBekuldveOk = QStringLiteral("Beküldve,OK");

// What is missing for any report, said once before anything is asked or written; goes on
// when nothing is.
platform::Outcome notReady(const InvoiceClosing::Reporting& r)
{
    const QString missing = r.notReady ? r.notReady() : QString();
    return missing.isEmpty() ? platform::Outcome() : platform::Outcome::refused(missing, platform::Outcome::Box::Warning);
}

// One box per action: the reporting's own text, or the action's success text.
platform::Outcome tell(const ReportOutcome& o, const QString& success)
{
    platform::Outcome told;
    if (!o.message.isEmpty())
        told.message(o.message);
    else if (o.kind == ReportOutcome::Kind::Done || o.kind == ReportOutcome::Kind::Accepted)
        told.message(success);
    return told;
}

// Runs the report and puts the register back on the invoice, whose header the reporting
// wrote behind the data set's back.
ReportOutcome carryOn(db::Dataset& h, const InvoiceClosing::Reporting& r, ReportTrigger trigger)
{
    const InvoiceKind& kind = InvoiceKind::of(h);
    const qint64 id = h.currentId();
    ReportOutcome o = r.report(h.text(QStringLiteral("KOD")), kind.code, trigger);
    h.refresh();
    h.moveToId(id);
    return o;
}

bool pending(ReportState::State s)
{
    return s == ReportState::State::Closed || s == ReportState::State::Sent || s == ReportState::State::Accepted;
}

// What is missing for a report matters only when something may be sent: an invoice already
// done (marked as reported by hand) is closed without the authority.
platform::Outcome notReadyToSend(const InvoiceClosing::Reporting& r, const db::Dataset& h)
{
    if (ReportState::of(InvoiceKind::of(h), h.text(QStringLiteral("KOD"))) == ReportState::State::Done)
        return {};
    return notReady(r);
}

} // namespace

namespace {
InvoiceClosing::Reporting& installedReporting()
{
    static InvoiceClosing::Reporting r;
    return r;
}
std::function<QString(const QString&)>& installedStatus()
{
    static std::function<QString(const QString&)> s;
    return s;
}
} // namespace

void InvoiceClosing::install(Reporting reporting, std::function<QString(const QString& key)> statusText)
{
    installedReporting() = std::move(reporting);
    installedStatus() = std::move(statusText);
}

InvoiceClosing::Reporting InvoiceClosing::installed()
{
    if (installedReporting().report)
        return installedReporting();
    return {[](const QString&, const QString&, ReportTrigger) { return ReportOutcome{}; },
            [] { return QStringLiteral("Az online beküldés nincs beállítva ebben a programban."); }};
}

std::function<QString(const QString& key)> InvoiceClosing::installedStatusText() { return installedStatus(); }

QString InvoiceClosing::nowText() { return dateTimeText(platform::clock().now()); }

platform::Outcome InvoiceClosing::closeInvoice(db::Dataset& h, const Reporting& r)
{
    if (h.isEmpty())
        return platform::Outcome::refused();
    const InvoiceKind& kind = InvoiceKind::of(h);
    const QString kod = h.text(QStringLiteral("KOD"));
    const QString done = QStringLiteral("Az azonnali elektronikus beküldés befejeződött.");
    if (h.text(QStringLiteral("LEZARVA")) == QLatin1String("L")) {
        // Closed while its report is pending (an unknown outcome, a submission not yet made):
        // closing it again carries the report on, never sends it a second time.
        if (!pending(ReportState::of(kind, kod)))
            return {};
        if (platform::Outcome missing = notReady(r); !missing)
            return missing;
        return tell(carryOn(h, r, ReportTrigger::Close), done);
    }
    // The threshold is in forints, whatever the invoice's currency.
    const bool mustReport = ReportingRules::kotelezo_bekuldeni(
        h.text(QStringLiteral("AVKOD")), QString(), h.date(QStringLiteral("DATUM")), kind.forintVat(h));
    if (mustReport) {
        if (platform::Outcome missing = notReadyToSend(r, h); !missing)
            return missing;
    }
    // The answer decides how the flow goes on, so the question is asked here.
    if (!platform::dialogs().question(QStringLiteral("Biztos hogy a számla lezárható ?")))
        return platform::Outcome::refused();
    if (!mustReport) {
        const qint64 id = h.currentId();
        h.edit();
        h.setValue(QStringLiteral("lezar_dat"), nowText());
        h.setValue(QStringLiteral("LEZARVA"), QStringLiteral("L"));
        h.post();
        h.refresh();
        h.moveToId(id);
        return {};
    }
    return tell(carryOn(h, r, ReportTrigger::Close), done);
}

QString InvoiceClosing::voluntaryRefusal(const db::Dataset& h)
{
    QString text;
    if (h.date(QStringLiteral("DATUM")) <= settings().online_kezdet)
        text = QStringLiteral("A számla kelte kisebb mint az online kötelezettség kezdő dátuma (2018.07.01)");
    if (h.text(QStringLiteral("nav_status")) == kBekuldveOk)
        text = text + QLatin1Char('\r') + QStringLiteral("Ez az számla már korábban beküldésre került.")
            + h.text(QStringLiteral("siker_bek"));
    return text;
}

platform::Outcome InvoiceClosing::reportVoluntarily(db::Dataset& h, const Reporting& r)
{
    if (h.isEmpty())
        return platform::Outcome::refused();
    const QString refusal = voluntaryRefusal(h);
    if (!refusal.isEmpty())
        return platform::Outcome::refused(refusal);
    if (platform::Outcome missing = notReadyToSend(r, h); !missing)
        return missing;
    if (!platform::dialogs().question(QStringLiteral("\rValóban akarja továbbítani az adóhatóság felé ?")))
        return platform::Outcome::refused();
    settings().nav_szemafor = true;
    struct Release {
        ~Release() { settings().nav_szemafor = false; }
    } release;
    return tell(carryOn(h, r, ReportTrigger::Voluntary), QStringLiteral("Az elektronikus beküldés befejeződött."));
}

platform::Outcome InvoiceClosing::queryReportStatus(db::Dataset& h, const Reporting& r)
{
    if (h.isEmpty())
        return platform::Outcome::refused();
    const ReportOutcome o = carryOn(h, r, ReportTrigger::Status);
    // The header shows the authority's own word for a submission it received, refused or failed.
    const bool told = (o.kind == ReportOutcome::Kind::Accepted && o.state == QLatin1String("Befogadva"))
        || (o.kind == ReportOutcome::Kind::Rejected
            && (o.state == QLatin1String("Hiba!") || o.state.left(6) == QLatin1String("Elutas")));
    if (told && h.text(QStringLiteral("nav_status")) != o.state) {
        h.edit();
        h.setValue(QStringLiteral("nav_status"), o.state);
        h.post();
    }
    if (o.kind == ReportOutcome::Kind::NotReported && o.message.isEmpty())
        return platform::Outcome::refused(QStringLiteral("A számla nem szerepel az online beküldöttek között."));
    // A mark by hand is the user's own word: the authority was not asked, and nothing is told.
    if (o.kind == ReportOutcome::Kind::Done && o.state == QLatin1String("Rendben (mfr)"))
        return {};
    return tell(o,
                o.kind == ReportOutcome::Kind::Done ? QStringLiteral("Az elektronikus beküldés rendben befejeződött.") : o.state);
}

platform::Outcome InvoiceClosing::markReportedByHand(db::Dataset& h)
{
    if (h.isEmpty())
        return platform::Outcome::refused();
    const InvoiceKind& kind = InvoiceKind::of(h);
    const QString status = h.text(QStringLiteral("nav_status"));
    if (status.contains(QStringLiteral("ldve,OK")))
        return platform::Outcome::refused(QStringLiteral("Ez a számla eletronikus beküldése már korábban rendben megtörtént."));
    const QString key = kind.sendKey(h.text(QStringLiteral("KOD")));
    if (!db::Database::instance()
             .scalar(QStringLiteral("SELECT COUNT(*) FROM nav_online_szamlak WHERE szamlaszam = ?"), {key})
             .toInt())
        return platform::Outcome::refused();
    if (status.startsWith(QStringLiteral("Rendben")))
        return {};
    const qint64 id = h.currentId();
    ReportState::setDone(key, true);
    h.refresh();
    h.moveToId(id);
    return {};
}

void InvoiceClosing::clearPaymentDate(db::Dataset& h)
{
    if (h.isEmpty())
        return;
    h.edit();
    h.setValue(QStringLiteral("TELJESITVE"), QVariant());
    InvoiceRegister::applyDerived(h);
    h.post();
}
