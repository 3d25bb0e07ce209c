#pragma once
#include "invoicing/InvoiceClosing.h"
#include <QString>
#include <functional>

namespace db { class Dataset; class FieldReader; class Record; }

// The send of one invoice to the tax authority in five steps, the short status text of a
// send record, and the count behind the pending-report warning. NavSession does the
// talking; this orders its steps, reads the outcome and shows one message per failure.
class NavSend {
public:
    // Shows a step's text in the busy window; an empty text hides it. Windows set their own.
    using Busy = std::function<void(const QString&)>;

    // Reports invoice `kod` of kind "BSZ" or "DEV". An invoice the authority has accepted
    // is only queried again; one whose last submission has an unknown outcome is first
    // looked up at the authority and sent again only when the authority does not hold it.
    static ReportOutcome submitInvoice(const QString& kod, const QString& kind, const Busy& busy = {});
    // The same as a send state: the state read afterwards (empty when none is known yet),
    // or "Hibás" when the authority did not take the invoice.
    static QString nav_online_bekuldes(const QString& kod, const QString& kind, const Busy& busy = {});

    // The status query of the register's status action.
    static StatusOutcome queryReportStatus(const QString& key, const Busy& busy = {});

    // "Nincs", "Rendben", or the state, a carriage return and the authority's message.
    static QString Nav_szamla_status(const QString& key);

    // "Rendben" and "Rendben (mfr)".
    static bool isDone(const QString& state);
    // "Elutasítva" and "Hiba!": the transaction ended without the invoice being accepted.
    static bool isFailed(const QString& state);
    // The record holds an accepted submission that is done or still being processed, so it
    // must not be submitted once more.
    static bool hasLiveTransaction(const db::FieldReader& record);

    // Filter of the pending-report warning: valid records whose report is neither done nor rejected.
    static bool tonline_szamlakFilterRecord(const db::Record& r);
    // Counts the rows the filter accepts on the send-record table (left filtered and refreshed).
    static int pendingCount(db::Dataset& tonline_szamlak);
    static QString pendingWarning(int count);

    static QString NowStringbe();
};
