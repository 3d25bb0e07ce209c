#include "invoicing/InvoiceClosing.h"
#include "core/routines/Routines.h"
#include "core/settings/Settings.h"
#include "core/db/Dataset.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/ReportingRules.h"

namespace {

const QString kHibas = QStringLiteral("Hibás");
const QString kRendben = QStringLiteral("Rendben");
const QString kBekuldveOk = QStringLiteral("Beküldve,OK");
const QString kNyomtathato = QStringLiteral("Nyomtatható");

// The final states in which the authority did not take the invoice.
bool finallyRefused(const QString& state)
{
    return state == QStringLiteral("Elutasítva") || state == QLatin1String("Hiba!");
}

// The authority's message stored with the invoice's send record.
QString recordMessage(const QString& key)
{
    db::Dataset records(QStringLiteral("nav_online_szamlak"));
    records.setOrder({QStringLiteral("id")});
    records.open();
    if (records.isEmpty() || !records.locate(QStringLiteral("szamlaszam"), key))
        return {};
    return records.text(QStringLiteral("result_message"));
}

// Writes the failure into the header, opening the invoice unless it is to stay closed, and
// tells the user why unless the send told already.
void recordFailure(db::Dataset& h, const ReportOutcome& o, const InvoiceKind& kind, bool keepClosed = false)
{
    const bool stated = finallyRefused(o.state);
    h.edit();
    if (!keepClosed)
        h.setValue(QStringLiteral("LEZARVA"), QString());
    h.setValue(QStringLiteral("nav_status"), stated ? o.state : kHibas);
    h.post();
    if (stated)
        platform::dialogs().message(o.state + QStringLiteral("\r\r")
                                    + recordMessage(kind.sendKey(h.text(QStringLiteral("KOD")))));
    else if (!o.told)
        platform::dialogs().message(kHibas);
}

// The authority holds the invoice (or may hold it): it is closed and stays so until the
// report is known as done or finally refused.
void recordAccepted(db::Dataset& h, const ReportOutcome& o)
{
    const QString now = InvoiceClosing::nowText();
    h.edit();
    h.setValue(QStringLiteral("LEZARVA"), QStringLiteral("L"));
    h.setValue(QStringLiteral("nav_status"), kNyomtathato);
    h.setValue(QStringLiteral("lezar_dat"), now);
    if (o.state == kRendben) {
        h.setValue(QStringLiteral("siker_bek"), now);
        h.setValue(QStringLiteral("nav_status"), kBekuldveOk);
    }
    h.post();
}

bool closedByReport(const ReportOutcome& o)
{
    return (o.accepted || o.unknown) && !finallyRefused(o.state);
}

// Says once what is missing for any report, before anything is asked or written.
bool refusedAsNotReady(const InvoiceClosing::Reporting& r)
{
    const QString missing = r.notReady ? r.notReady() : QString();
    if (missing.isEmpty())
        return false;
    platform::dialogs().warning(missing);
    return true;
}

} // namespace

QString InvoiceClosing::nowText() { return dateTimeText(platform::clock().now()); }

void InvoiceClosing::closeInvoice(db::Dataset& h, const Reporting& r)
{
    if (h.isEmpty())
        return;
    const InvoiceKind& kind = InvoiceKind::of(h);
    // The threshold is in forints, whatever the invoice's currency.
    const bool mustReport = ReportingRules::kotelezo_bekuldeni(h.text(QStringLiteral("AVKOD")), QString(),
                                                               h.date(QStringLiteral("DATUM")), kind.forintVat(h));
    if (h.text(QStringLiteral("LEZARVA")) == QLatin1String("L"))
        return;
    if (mustReport && refusedAsNotReady(r))
        return;
    if (!platform::dialogs().question(QStringLiteral("Biztos hogy a számla lezárható ?")))
        return;
    const qint64 id = h.currentId();
    if (!mustReport) {
        h.edit();
        h.setValue(QStringLiteral("lezar_dat"), nowText());
        h.setValue(QStringLiteral("LEZARVA"), QStringLiteral("L"));
        h.post();
    } else {
        const ReportOutcome o = r.send(h.text(QStringLiteral("KOD")), kind.code);
        // The driver wrote into the header behind the data set's back.
        h.refresh();
        h.moveToId(id);
        if (!closedByReport(o)) {
            recordFailure(h, o, kind);
        } else {
            recordAccepted(h, o);
            if (o.accepted)
                platform::dialogs().message(QStringLiteral("Az azonnali elektronikus beküldés befejeződött."));
        }
    }
    h.refresh();
    h.moveToId(id);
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

void InvoiceClosing::reportVoluntarily(db::Dataset& h, const Reporting& r)
{
    if (h.isEmpty())
        return;
    const InvoiceKind& kind = InvoiceKind::of(h);
    const QString refusal = voluntaryRefusal(h);
    if (!refusal.isEmpty()) {
        platform::dialogs().message(refusal);
        return;
    }
    if (refusedAsNotReady(r))
        return;
    if (!platform::dialogs().question(QStringLiteral("\rValóban akarja továbbítani az adóhatóság felé ?")))
        return;
    const qint64 id = h.currentId();
    const bool wasClosed = h.text(QStringLiteral("LEZARVA")) == QLatin1String("L");
    h.edit();
    h.setValue(QStringLiteral("lezar_dat"), nowText());
    h.post();

    const ReportOutcome o = r.send(h.text(QStringLiteral("KOD")), kind.code);
    h.refresh();
    h.moveToId(id);
    if (!closedByReport(o)) {
        settings().nav_szemafor = true;
        // A failed report leaves a closed invoice closed: it was valid before and stays printed.
        recordFailure(h, o, kind, wasClosed);
    } else {
        h.edit();
        h.setValue(QStringLiteral("LEZARVA"), QStringLiteral("L"));
        if (o.state == kRendben) {
            h.setValue(QStringLiteral("nav_status"), kBekuldveOk);
            h.setValue(QStringLiteral("siker_bek"), nowText());
        } else {
            // Received but not yet processed: the scheduler finishes it.
            h.setValue(QStringLiteral("nav_status"), kNyomtathato);
        }
        h.post();
        if (o.accepted)
            platform::dialogs().message(QStringLiteral("Az elektronikus beküldés befejeződött."));
    }
    settings().nav_szemafor = false;
    h.refresh();
    h.moveToId(id);
}

void InvoiceClosing::queryReportStatus(db::Dataset& h, const Reporting& r)
{
    if (h.isEmpty())
        return;
    const InvoiceKind& kind = InvoiceKind::of(h);
    const qint64 id = h.currentId();
    const StatusOutcome s = r.status(kind.sendKey(h.text(QStringLiteral("KOD"))));
    switch (s.kind) {
    case StatusOutcome::Kind::NoRecord:
        platform::dialogs().message(QStringLiteral("A számla nem szerepel az online beküldöttek között."));
        return;
    case StatusOutcome::Kind::Failed:
        // Nothing is known that was not known before: the header stays as it was.
        return;
    case StatusOutcome::Kind::NotHeld:
        h.refresh();
        h.moveToId(id);
        // Nothing was reported: the invoice may be corrected and closed again.
        h.edit();
        h.setValue(QStringLiteral("LEZARVA"), QString());
        h.setValue(QStringLiteral("nav_status"), kHibas);
        h.post();
        platform::dialogs().message(s.message);
        return;
    case StatusOutcome::Kind::Read:
        break;
    }
    h.refresh();
    h.moveToId(id);
    const QString& state = s.state;
    if (state == QLatin1String("Befogadva") || finallyRefused(state) || state.left(6) == QLatin1String("Elutas")) {
        h.edit();
        h.setValue(QStringLiteral("nav_status"), state);
        // A final refusal reopens the invoice for correction and a new submission.
        if (finallyRefused(state))
            h.setValue(QStringLiteral("LEZARVA"), QString());
        h.post();
        platform::dialogs().message(state + QStringLiteral("\r\r") + s.message);
    } else if (state == kRendben) {
        h.edit();
        h.setValue(QStringLiteral("LEZARVA"), QStringLiteral("L"));
        h.setValue(QStringLiteral("nav_status"), kBekuldveOk);
        h.setValue(QStringLiteral("siker_bek"), nowText());
        h.post();
        platform::dialogs().message(QStringLiteral("Az elektronikus beküldés rendben befejeződött."));
    }
}

void InvoiceClosing::markReportedByHand(db::Dataset& h)
{
    if (h.isEmpty())
        return;
    const InvoiceKind& kind = InvoiceKind::of(h);
    const QString status = h.text(QStringLiteral("nav_status"));
    if (status.contains(QStringLiteral("ldve,OK"))) {
        platform::dialogs().message(QStringLiteral("Ez a számla eletronikus beküldése már korábban rendben megtörtént."));
        return;
    }
    db::Dataset records(QStringLiteral("nav_online_szamlak"));
    records.setOrder({QStringLiteral("id")});
    records.open();
    if (records.isEmpty() || !records.locate(QStringLiteral("szamlaszam"), kind.sendKey(h.text(QStringLiteral("KOD")))))
        return;
    if (status.startsWith(kRendben))
        return;
    h.edit();
    h.setValue(QStringLiteral("nav_status"), QStringLiteral("Beküldve,OK (mfr)"));
    h.post();
    records.edit();
    records.setValue(QStringLiteral("result_kod"), QStringLiteral("Rendben (mfr)"));
    records.post();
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
