#pragma once
#include "reporting/NavClient.h"
#include "reporting/NavRequestBuilder.h"
#include "reporting/SendRecordStore.h"
#include <QDateTime>
#include <QString>

namespace db {
class Dataset;
}

// The operations of one invoice's send record against the authority: token exchange,
// invoice document, submission, transaction status and the check whether the authority
// holds the invoice. Each builds its request, keeps request and reply in the invoice's
// exchange folder, records its step and returns what came of it. Nothing is shown here:
// `error` is the one message of a failed step, for the caller to show or not.
class NavSession {
public:
    explicit NavSession(db::Dataset& records);
    // The operation a request-id prefix belongs to, as the request log names it.
    static QString operationOf(const QString& prefix);

    SendRecordStore store;
    NavRequestBuilder builder;

    // Invoice number, kind code and exchange folder (with a closing "/") of the send key.
    QString kod, kind, folder;
    void setFolder(const QString& key);
    QString filePath(const QString& name) const { return folder + name; }

    struct TokenStep {
        NavRequest request;
        NavReply reply;
        bool ok = false;
        QString encoded, from, to;
        QDateTime serverTime; // the authority's clock in its reply (UTC); invalid when it named none
        QString error;
    };
    TokenStep exchangeToken();

    struct Decrypted {
        bool ok = false;
        QString token;
        QString error;
    };
    static Decrypted decryptToken(const QString& encoded, const QString& exchangeKey);

    struct DocumentStep {
        bool found = false;
        bool valid = false;
        bool storno = false;
        QString check;         // the schema check's verdict ("OK" or its messages)
        QString invoiceNumber; // as the document names the invoice
        QString base64, crc;
        QString error;
    };
    // Writes the invoice's data document, checks it against the schema, encodes it and
    // records the buyer, the totals, the verdict and the CRC.
    DocumentStep buildDocument();

    struct SubmitStep {
        NavRequest request;
        NavReply reply;
        bool accepted = false; // transaction id recorded
        bool unknown = false;  // sent, and nobody knows whether the authority has it
        QString transactionId;
        QString error;
    };
    // Builds the submission from the document fixed in the send record (from the encoded
    // document in the exchange folder when the record holds none).
    SubmitStep prepareSubmission(const QString& letter, const QString& token);
    // Marks the invoice sent (with the authority's time `serverTime`) and the request left,
    // committed, then posts it; an accepted submission marks the invoice accepted.
    SubmitStep submit(SubmitStep prepared, const QString& invoiceNumber, const QDateTime& serverTime = {});

    struct StatusStep {
        NavRequest request;
        NavReply reply;
        bool queried = false; // there was a transaction to ask about
        bool ok = false;
        NavClient::StatusReading reading;
        QString error;
    };
    // Reads the status of the record's transaction; a final answer settles the invoice's
    // reporting state (done, or rejected and reopened).
    StatusStep queryStatus();

    struct CheckStep {
        NavReply reply;
        bool ok = false;
        bool held = false;
        QDateTime serverTime; // the authority's clock in its reply (UTC); invalid when it named none
        QString error;
    };
    // Asks whether the authority holds our invoice of this number; records the answer
    // against the key's submissions of unknown outcome.
    CheckStep checkInvoice(const QString& invoiceNumber);

    struct FindStep {
        bool ok = false;
        QString transactionId; // the exchange that carries the invoice; empty when none was listed
        QString document;      // the invoice data it carried, Base64, as the authority received it
        bool covered = false;  // the whole list was read, asked after the whole window had passed
        QString error;
    };
    // Pages of the list read at most: a window wider than this holds too many exchanges to
    // prove anything absent from it.
    static constexpr int kMaxListPages = 50;
    // Looks for the exchange that carried our invoice of this number among those the
    // authority received between the two times (UTC): the list of exchanges made with the
    // login that sent it (`sender`; every exchange of the tax number when it is not known),
    // then each one's original request.
    FindStep findSubmission(const QString& invoiceNumber, const QDateTime& fromUtc, const QDateTime& toUtc,
                            const QString& sender);

    // Writes data into the exchange folder, replacing the file (owner-only folder).
    void writeFile(const QString& name, const QByteArray& data) const;
    // The document for the schema check, as XmlCheck::writeDocument writes it: no wait for the
    // disk (it is written anew at every attempt and read by nothing but the check).
    void writeScratchFile(const QString& name, const QByteArray& data) const;
    QByteArray readFile(const QString& name) const;
    // Stores a reply as it came, then, when it is XML, re-indented.
    void storeReply(const QString& name, const NavReply& reply) const;
};
