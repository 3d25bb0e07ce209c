#pragma once
#include <QString>
#include <functional>

namespace db { class Dataset; }

// The closing and reporting actions of an invoice register, on the register's current
// header row (the kind, forint or foreign currency, is that of the row's table). The send itself and the status query belong to the reporting code; the
// register hands them in, so these rules run without a window and without the network.
class InvoiceClosing {
public:
    struct Reporting {
        // The send driver: the send state after the send, or "Hibás".
        std::function<QString(const QString& kod, const QString& kind)> send;
        // The status query of the invoice's send record: false when there is none;
        // otherwise the record's state and the authority's message.
        std::function<bool(const QString& key, QString* state, QString* message)> status;
        // Why no report can be made at all (no technical user, no software identity); empty
        // when it can. Unset: nothing is missing.
        std::function<QString()> notReady;
    };

    // "Bizonylat lezárása".
    static void BitBtn9Click(db::Dataset& header, const Reporting& r);
    // The voluntary report.
    static void BitBtn_onkentClick(db::Dataset& header, const Reporting& r);
    // The status query.
    static void Btn_status_ellClick(db::Dataset& header, const Reporting& r);
    // The manual mark "(mfr)".
    static void BitBtn8Click(db::Dataset& header);
    // "Beérkezés törlése".
    static void BitBtn7Click(db::Dataset& header);

    // The current date and time as the program writes it into the header.
    static QString nowText();
    // The refusal text of the voluntary report; empty when it may go.
    static QString voluntaryRefusal(const db::Dataset& header);
};
