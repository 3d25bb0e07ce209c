#pragma once
#include <QString>

struct InvoiceKind;

// Where an invoice stands with the tax authority. The state is kept on the invoice's send
// record (nav_online_szamlak.allapot) and every change of it writes the header's LEZARVA and
// nav_status in the same transaction, so an invoice the authority may hold is always closed,
// its document fixed, and nothing can edit it or send it a second time.
class ReportState {
public:
    enum class State {
        Open,     // nothing fixed (no send record, or reopened after a failure before sending)
        Closed,   // closed, its document fixed and stored; nothing has left yet
        Sent,     // the submission left and nobody knows yet whether the authority has it
        Accepted, // the authority took the submission (transaction id); its processing is followed
        Done,     // processed ("Rendben"), or marked done by hand
        Rejected, // the authority's processing refused it: reopened for correction
    };

    static State parse(const QString& stored);
    static QString stored(State s);
    // The state in the user's words, for messages.
    static QString describe(State s);

    static State of(const InvoiceKind& kind, const QString& kod);
    static State ofKey(const QString& sendKey);
    // An invoice may be edited (and sent anew once closed) only while open or rejected.
    static bool editable(State s) { return s == State::Open || s == State::Rejected; }
    // The refusal of an edit of the invoice; empty when it may be edited.
    static QString editRefusal(const InvoiceKind& kind, const QString& kod);

    // What is fixed at closing: the Base64 document, its CRC and the id reserved for its submission.
    struct Fixed {
        QString document;
        QString crc;
        QString requestId;
        QString closedAt; // as the send record shows times
    };
    // One transaction: the header closed ("L", "Nyomtatható", closing time, "Helyes") and the
    // send record closed with the document and the request id.
    static void fix(const InvoiceKind& kind, const QString& kod, const Fixed& f);
    // An invoice marked as reported by hand is closed with its document (empty when the local
    // check refused it) and nothing is sent: it stays done, its mark kept.
    static void closeMarked(const InvoiceKind& kind, const QString& kod, const Fixed& f);
    // The submission is about to leave; `serverTime` is the authority's time just before it (UTC),
    // `login` the technical user it goes with, by which its exchange is found later.
    static void setSent(const QString& key, const QString& serverTime, const QString& login);
    // Proven not to have arrived, or refused before processing: closed, to be sent again.
    static void setClosed(const QString& key);
    static void setAccepted(const QString& key);
    static void setDone(const QString& key, bool byHand = false);
    // The authority refused the processed invoice (its state "Elutasítva" or "Hiba!").
    static void setRejected(const QString& key, const QString& state);
    // A failure known to have happened before the submission left: open for correction. An
    // invoice that was closed before its voluntary report stays closed (it may be printed).
    static void reopen(const QString& key, bool keepHeaderClosed = false);

    static const QString kHeaderUnknown; // "Ellenőrzés alatt"
};
