#pragma once
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <optional>
#include <utility>

namespace db {
class Dataset;
}

// The send records of the invoices handed to the reporting (table nav_online_szamlak) and
// the log of requests sent to the authority (nav_keresek). Every step is written and
// committed on its own: after a crash the records say how far the send came. The store
// reads and writes its record in the database itself; `records` is the table a window shows.
class SendRecordStore {
public:
    explicit SendRecordStore(db::Dataset& records);

    db::Dataset& records;

    // Moves to the record of the send key, appending it when missing.
    void locateOrAppend(const QString& key);
    bool locate(const QString& key);
    // Works on the record that is current in `records` (the diagnostics window's selection).
    bool useCurrentRow();
    QString key() const;
    QString text(const QString& column) const;

    // Writes the columns into the record (committed).
    void write(std::initializer_list<std::pair<const char*, QVariant>> values);

    // ---- request log ----

    // A request id not used before for this tax number: the prefix, the short timestamp and
    // the number of the log row. Committed before the request is built. Filed under the
    // store's record, or under no invoice when it has none.
    QString newRequestId(const QString& prefix, const QString& shortTimestamp, const QString& operation);

    // What became of a submission. "elküldve" is written before the request leaves; a row
    // still so after a crash, or "ismeretlen", means nobody knows whether the authority has it.
    static constexpr const char* kSent = "elküldve";
    static constexpr const char* kUnknown = "ismeretlen";
    static constexpr const char* kAccepted = "elfogadva";
    static constexpr const char* kRefused = "elutasítva";
    static constexpr const char* kNotSent = "nem ment el";
    static constexpr const char* kHeld = "a NAV-nál van";
    static constexpr const char* kNotHeld = "nincs a NAV-nál";
    void markRequest(const QString& requestId, const QString& outcome, const QString& invoiceNumber = {});
    // What the log says of a request: empty while it has not been used.
    QString requestOutcome(const QString& requestId) const;

    // The invoice number of the latest submission of the send key whose outcome is unknown;
    // nothing when every submission of the key has a known outcome.
    std::optional<QString> unresolvedSubmission(const QString& key) const;
    // Settles every unknown submission of the key with what the authority said.
    void resolveSubmissions(const QString& key, bool held);

private:
    qint64 id_ = -1;
};
