#pragma once
#include "invoicing/InvoiceKind.h"
#include <QString>
#include <functional>

namespace db { class Dataset; }

// What came of one send of an invoice to the tax authority.
struct ReportOutcome {
    QString state;          // the send state read afterwards; empty when none is known yet
    bool accepted = false;  // the authority holds the submission (its transaction id is recorded)
    bool unknown = false;   // it was sent and nobody knows yet whether the authority has it
    bool told = false;      // the cause of a failure was shown to the user already
};

// What the status query of an invoice's send record came to.
struct StatusOutcome {
    enum class Kind {
        NoRecord,   // the invoice was never handed to the reporting
        Failed,     // the authority could not be asked; the user was told why
        Read,       // state and message are the record's after the query
        NotHeld,    // a submission of unknown outcome did not reach the authority
    };
    Kind kind = Kind::NoRecord;
    QString state, message;
};

// The closing and reporting actions of an invoice register, on the register's current
// header row (the kind, forint or foreign currency, is that of the row's table). The send itself and the status query belong to the reporting code; the
// register hands them in, so these rules run without a window and without the network.
class InvoiceClosing {
public:
    struct Reporting {
        std::function<ReportOutcome(const QString& kod, const QString& kind)> send;
        std::function<StatusOutcome(const QString& key)> status;
        // Why no report can be made at all (no technical user, no software identity); empty
        // when it can. Unset: nothing is missing.
        std::function<QString()> notReady;
    };

    // "Bizonylat lezárása": closes the invoice, reporting it when it must be reported.
    static void closeInvoice(db::Dataset& header, const Reporting& r);
    static void reportVoluntarily(db::Dataset& header, const Reporting& r);
    static void queryReportStatus(db::Dataset& header, const Reporting& r);
    // The manual mark "(mfr)".
    static void markReportedByHand(db::Dataset& header);
    // "Beérkezés törlése".
    static void clearPaymentDate(db::Dataset& header);

    // The current date and time as the program writes it into the header.
    static QString nowText();
    // The refusal text of the voluntary report; empty when it may go.
    static QString voluntaryRefusal(const db::Dataset& header);
};
