#include "invoicing/InvoiceClosing.h"
#include "core/routines/Routines.h"
#include "core/settings/Settings.h"
#include "core/db/Dataset.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "invoicing/InvoiceKind.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/ReportingRules.h"

namespace {

const QString kHibas = QStringLiteral("Hibás");
const QString kRendben = QStringLiteral("Rendben");
const QString kBekuldveOk = QStringLiteral("Beküldve,OK");

// The states in which the authority has not accepted the invoice (or nothing is known):
// they never count as a report.
bool sendFailed(const QString& answer)
{
    return answer == kHibas || answer.isEmpty() || answer == QStringLiteral("Elutasítva")
        || answer == QLatin1String("Hiba!");
}

// Writes the failure into the header and tells the user why.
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

void recordFailure(db::Dataset& h, const QString& answer, bool keepClosed)
{
    const bool stated = answer != kHibas && !answer.isEmpty();
    h.edit();
    if (!keepClosed)
        h.setValue(QStringLiteral("LEZARVA"), QString());
    h.setValue(QStringLiteral("nav_status"), stated ? answer : kHibas);
    h.post();
    if (stated) {
        platform::dialogs().message(answer + QStringLiteral("\r\r")
                                    + recordMessage(InvoiceKind::of(h).sendKey(h.text(QStringLiteral("KOD")))));
    } else {
        platform::dialogs().message(kHibas);
    }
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

void InvoiceClosing::BitBtn9Click(db::Dataset& h, const Reporting& r)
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
        const QString answer = r.send(h.text(QStringLiteral("KOD")), kind.code);
        // The driver wrote into the header behind the data set's back.
        h.refresh();
        h.moveToId(id);
        if (sendFailed(answer)) {
            recordFailure(h, answer, false);
        } else {
            const QString now = nowText();
            h.edit();
            h.setValue(QStringLiteral("LEZARVA"), QStringLiteral("L"));
            h.setValue(QStringLiteral("nav_status"), QStringLiteral("Nyomtatható"));
            h.setValue(QStringLiteral("lezar_dat"), now);
            if (answer == kRendben) {
                h.setValue(QStringLiteral("siker_bek"), now);
                h.setValue(QStringLiteral("nav_status"), kBekuldveOk);
            }
            h.post();
            platform::dialogs().message(QStringLiteral("Az azonnali elektronikus beküldés befejezõdött."));
        }
    }
    h.refresh();
    h.moveToId(id);
}

QString InvoiceClosing::voluntaryRefusal(const db::Dataset& h)
{
    QString text;
    if (h.date(QStringLiteral("DATUM")) <= settings().online_kezdet)
        text = QStringLiteral("A számla kelte kisebb mint az online kötelezettség kezdõ dátuma (2018.07.01)");
    if (h.text(QStringLiteral("nav_status")) == kBekuldveOk)
        text = text + QLatin1Char('\r') + QStringLiteral("Ez az számla már korábban beküldésre került.")
            + h.text(QStringLiteral("siker_bek"));
    return text;
}

void InvoiceClosing::BitBtn_onkentClick(db::Dataset& h, const Reporting& r)
{
    if (h.isEmpty())
        return;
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

    const QString answer = r.send(h.text(QStringLiteral("KOD")), InvoiceKind::of(h).code);
    h.refresh();
    h.moveToId(id);
    if (sendFailed(answer)) {
        settings().nav_szemafor = true;
        // A failed report leaves a closed invoice closed: it was valid before and stays printed.
        recordFailure(h, answer, wasClosed);
    } else {
        h.edit();
        h.setValue(QStringLiteral("LEZARVA"), QStringLiteral("L"));
        if (answer == kRendben) {
            h.setValue(QStringLiteral("nav_status"), kBekuldveOk);
            h.setValue(QStringLiteral("siker_bek"), nowText());
        } else {
            // Received but not yet processed: the scheduler finishes it.
            h.setValue(QStringLiteral("nav_status"), QStringLiteral("Nyomtatható"));
        }
        h.post();
        platform::dialogs().message(QStringLiteral("Az elektronikus beküldés befejezõdött."));
    }
    settings().nav_szemafor = false;
    h.refresh();
    h.moveToId(id);
}

void InvoiceClosing::Btn_status_ellClick(db::Dataset& h, const Reporting& r)
{
    if (h.isEmpty())
        return;
    const qint64 id = h.currentId();
    QString state, message;
    if (!r.status(InvoiceKind::of(h).sendKey(h.text(QStringLiteral("KOD"))), &state, &message)) {
        platform::dialogs().message(QStringLiteral("A számla nem szerepel az online beküldöttek között."));
        return;
    }
    h.refresh();
    h.moveToId(id);
    if (state == QLatin1String("Befogadva") || state == QLatin1String("Hiba!") || state.left(6) == QLatin1String("Elutas")) {
        h.edit();
        h.setValue(QStringLiteral("nav_status"), state);
        h.post();
        platform::dialogs().message(state + QStringLiteral("\r\r") + message);
    } else if (state == kRendben) {
        h.edit();
        h.setValue(QStringLiteral("LEZARVA"), QStringLiteral("L"));
        h.setValue(QStringLiteral("nav_status"), kBekuldveOk);
        h.setValue(QStringLiteral("siker_bek"), nowText());
        h.post();
        platform::dialogs().message(QStringLiteral("Az elektronikus beküldés rendben befejezõdött."));
    }
}

void InvoiceClosing::BitBtn8Click(db::Dataset& h)
{
    if (h.isEmpty())
        return;
    const QString status = h.text(QStringLiteral("nav_status"));
    if (status.contains(QStringLiteral("ldve,OK"))) {
        platform::dialogs().message(QStringLiteral("Ez a számla eletronikus beküldése már korábban rendben megtörtént."));
        return;
    }
    db::Dataset records(QStringLiteral("nav_online_szamlak"));
    records.setOrder({QStringLiteral("id")});
    records.open();
    if (records.isEmpty()
        || !records.locate(QStringLiteral("szamlaszam"), InvoiceKind::of(h).sendKey(h.text(QStringLiteral("KOD")))))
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

void InvoiceClosing::BitBtn7Click(db::Dataset& h)
{
    if (h.isEmpty())
        return;
    h.edit();
    h.setValue(QStringLiteral("TELJESITVE"), QVariant());
    InvoiceRegister::applyDerived(h);
    h.post();
}
