#pragma once
#include "invoicing/InvoiceClosing.h"
#include <QString>
#include <functional>

namespace db {
class Record;
class Dataset;
} // namespace db

// Carries one invoice's report to the tax authority as far as its reporting state allows,
// the short status text of a send record, and the count behind the pending-report warning.
// Every sending path (closing, the voluntary report, the status action, the scheduler, the
// diagnostics window) comes through here: an open invoice is closed and its document fixed
// before anything leaves; a closed one is sent from the fixed document; an unknown outcome
// is settled with the authority before anything is sent again. NavSession does the talking.
class NavSend {
public:
    // Shows a step's text in the busy window; an empty text hides it. Windows set their own.
    using Busy = std::function<void(const QString&)>;

    // Shows nothing: the outcome's message is the one text for the user.
    static ReportOutcome report(const QString& kod, const QString& kind, ReportTrigger trigger, const Busy& busy = {});
    // The close of the register: report(kod, kind, Close).
    static ReportOutcome submitInvoice(const QString& kod, const QString& kind, const Busy& busy = {});
    // The same as a send state: the state read afterwards (empty when none is known yet),
    // or "Hibás" when the invoice was not closed.
    static QString nav_online_bekuldes(const QString& kod, const QString& kind, const Busy& busy = {});

    // "Nincs", "Rendben", or the reporting state in words and, on a new line, the
    // authority's message when there is one.
    static QString Nav_szamla_status(const QString& key);

    // "Rendben" and "Rendben (mfr)".
    static bool isDone(const QString& state);

    // Filter of the pending-report warning: records with a valid document whose report is
    // neither done nor finally rejected.
    static bool tonline_szamlakFilterRecord(const db::Record& r);
    // Counts the rows the filter accepts on the send-record table (left filtered and refreshed).
    static int pendingCount(db::Dataset& tonline_szamlak);

    // What the pending-report warning counts, and among them the invoices the scheduler
    // never sends because a failed report left them open (or, after a voluntary report,
    // not yet reported): only their user can carry them on.
    struct PendingReports {
        struct ForUser {
            QString kod;
            bool foreignCurrency = false;
            bool closed = false; // closed, its voluntary report failed
        };
        int count = 0;
        QList<ForUser> forUser;
    };
    static PendingReports pendingReports(db::Dataset& tonline_szamlak);
    // The warning's text; the scheduler's advice only when it has something to finish, and
    // the invoices only their user can carry on named with what to do.
    static QString pendingWarning(const PendingReports& pending);

    static QString NowStringbe();

    // How long after a send, in the authority's time, an empty transaction list proves that the
    // submission never arrived. The authority processes a submission and lists it on separate
    // sides: its list has been seen to show an exchange 40 s after the exchange was received, and
    // its invoice check finds an invoice only once processed. Ten minutes is well over ten times
    // the lag seen and still resends a truly lost invoice within the quarter hour; resending too
    // early would report the invoice twice, which cannot be undone.
    static constexpr qint64 kAbsenceMarginSecs = 10 * 60;
};
