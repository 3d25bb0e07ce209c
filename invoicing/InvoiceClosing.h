#pragma once
#include "core/platform/Outcome.h"
#include "invoicing/InvoiceKind.h"
#include <QString>
#include <functional>

namespace db {
class Dataset;
}

// Which user action carries an invoice's report on.
enum class ReportTrigger {
    Close,       // "Bizonylat lezárása": fixes and sends an open invoice, continues a closed one
    Voluntary,   // the voluntary report of an invoice that need not be reported
    Status,      // the status action: settles, follows or finishes what is pending
    Scheduler,   // the sending scheduler: only closed invoices, nothing reopened
    Diagnostics, // the diagnostics window's submission: only a closed invoice not yet sent
};

// What came of carrying an invoice's report on.
struct ReportOutcome {
    enum class Kind {
        NotReported, // nothing handed over: no send record, an invalid document, or refused as it stands
        Reopened,    // failed before the submission left: the invoice is open for correction
        Waiting,     // closed, the submission has not left yet (no internet; the scheduler sends it)
        Unknown,     // sent, and nobody knows yet whether the authority has it ("Ellenőrzés alatt")
        Accepted,    // the authority took it; its processing is not finished
        Done,        // reported
        Rejected,    // the authority's processing refused it: reopened for correction
    };
    Kind kind = Kind::NotReported;
    QString state;   // the send record's state text afterwards (result_kod)
    QString message; // the one text to show; empty when the action's own success text fits

    bool closed() const { return kind == Kind::Waiting || kind == Kind::Unknown || kind == Kind::Accepted || kind == Kind::Done; }
};

// The closing and reporting actions of an invoice register, on the register's current
// header row (the kind, forint or foreign currency, is that of the row's table). The report
// itself belongs to the reporting code, which keeps the invoice's reporting state; the
// register hands it in, so these rules run without a window and without the network. The
// questions of a flow are asked where the flow needs the answer; what the user is told
// comes back as the outcome, for the register to show.
class InvoiceClosing {
public:
    struct Reporting {
        std::function<ReportOutcome(const QString& kod, const QString& kind, ReportTrigger trigger)> report;
        // Why no report can be made at all (no technical user, no software identity); empty when
        // it can. Unset: nothing is missing.
        std::function<QString()> notReady;
    };

    // The reporting the program installs at start (the online client fills what invoicing asks),
    // and the short status text of a send record the storno asks. Until one is installed a
    // report is refused as not ready.
    static void install(Reporting reporting, std::function<QString(const QString& key)> statusText);
    static Reporting installed();
    static std::function<QString(const QString& key)> installedStatusText();

    // "Bizonylat lezárása": closes the invoice, reporting it when it must be reported; on a
    // closed invoice whose report is still pending it carries the report on.
    static platform::Outcome closeInvoice(db::Dataset& header, const Reporting& r);
    static platform::Outcome reportVoluntarily(db::Dataset& header, const Reporting& r);
    static platform::Outcome queryReportStatus(db::Dataset& header, const Reporting& r);
    // The manual mark "(mfr)".
    static platform::Outcome markReportedByHand(db::Dataset& header);
    // "Beérkezés törlése".
    static void clearPaymentDate(db::Dataset& header);

    // The current date and time as the program writes it into the header.
    static QString nowText();
    // The refusal text of the voluntary report; empty when it may go.
    static QString voluntaryRefusal(const db::Dataset& header);
};
