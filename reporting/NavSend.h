#pragma once
#include <QString>
#include <functional>

namespace db { class Dataset; class FieldReader; class Record; }

// The send of one invoice to the tax authority in five steps, the short status text of a
// send record, and the count behind the pending-report warning. The online client does the
// talking; this orders its steps and reads the outcome.
class NavSend {
public:
    // Shows a step's text in the busy window; an empty text hides it. Windows set their own.
    using Busy = std::function<void(const QString&)>;

    // Sends invoice `kod` of kind "BSZ" or "DEV" and returns the send state read afterwards
    // (empty when no status is known), or "Hibás" when the document or the line failed.
    static QString nav_online_bekuldes(const QString& kod, const QString& kind, const Busy& busy = {});

    // The status query of the register's status action. False when the invoice has no send
    // record; otherwise the record's state and message after the query.
    static bool queryStatus(const QString& key, QString* state, QString* message, const Busy& busy = {});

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
