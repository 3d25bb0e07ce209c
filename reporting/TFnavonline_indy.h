#pragma once
#include "reporting/HttpTransport.h"
#include "reporting/NavClient.h"
#include "reporting/NavRequestBuilder.h"
#include "reporting/NavSession.h"
#include <QDateTime>
#include <QDomDocument>
#include <QObject>
#include <QStringList>
#include <memory>

namespace db {
class Dataset;
}

// The online client of the diagnostics: runs the reporting's operations by hand on the
// current send record of records() and keeps what the last ones left, for the diagnostics
// window to show. The work is done by NavSession (operations on one send record), which
// uses NavRequestBuilder (request documents), NavClient (transport, replies) and
// SendRecordStore (the send records). Nothing is shown here: each operation returns its one
// message for the caller to show. Callers create it, call its operations and free it.
class TFnavonline_indy : public QObject {
    Q_OBJECT
public:
    // Opens the send records (ascending id) and takes the stored technical user (the row
    // with the highest id).
    explicit TFnavonline_indy(QObject* parent = nullptr);
    ~TFnavonline_indy() override;

    // The technical user and identity the requests are signed with; a caller may put other
    // values in. The password is held only as its SHA-512 hash.
    NavCredentials& credentials();
    const NavCredentials& credentials() const;

    // What the last operations left.
    struct LastResult {
        QString requestId;
        QString longTimestamp;
        QString shortTimestamp;
        QString requestFile;  // the request last written
        QString replyText;    // the authority's last reply
        QString encodedToken; // the exchange token as the authority sent it
        QString token;        // the token a request would carry: as sent, then decrypted
        QString decryptedToken;
        QString transactionId; // the send record's after the last submission
        QString checkResult;   // the last built document's schema check
        bool storno = false;   // the last built document cancels another invoice
        QString invoiceNumber; // the invoice number the last built document carries
        QString base64;        // the last built document, encoded
        QString crc;           // and its check sum
        QString workFolder;    // the invoice's exchange folder, with a closing "/"
    };
    const LastResult& last() const { return last_; }

    // The diagnostic text boxes.
    struct Memos {
        QStringList tokenExchange; // the token exchange request
        QStringList handshake;     // the exchange's answer: code, token, validity
        QStringList runLog;        // signature inputs and signatures, the masked token
        QStringList manageInvoiceReply;
        QStringList transactionResult;
    };
    const Memos& memos() const { return memos_; }

    // The send records; the current row is the record every operation uses.
    db::Dataset& records() const { return *records_; }
    void locateOrAppendRecord(const QString& key);
    // The exchange folder of invoice `key` (number/kind).
    void setWorkFolder(const QString& key);
    // The folder of the sample invoice 2018-00001/BSZ, where the diagnostics start.
    void useSampleFolder();

    static QString datetostr_hosszu(const QDateTime& local) { return NavRequestBuilder::longTimestamp(local); }
    static QString datetostr_rovid(const QDateTime& local) { return NavRequestBuilder::shortTimestamp(local); }
    static QString nav_HashSHA512_b(const QString& s);
    static QString NowStringbe();
    static QByteArray szovegfajl_beolvas(const QString& path);

    // A request of the template with the common part filled, as the diagnostics build it.
    QDomDocument buildRequest(const QString& templateName, const QString& prefixLetters, const QString& extraSignature = {});
    void writeRequest(const QDomDocument& doc, const QString& path);
    HttpTransport::Reply postRequest(const QString& operation);

    // What an operation came to and its one message for the user (empty when there is none;
    // the token and document steps say nothing in unattended mode).
    struct Result {
        bool ok = false;
        QString message;
    };
    // Token exchange on the current record: ok when the authority issued a token.
    Result exchangeToken();
    // The exchanged token decrypted with the exchange key.
    Result decryptToken();
    // The invoice data document of the current record, its check and its encoding: ok when
    // it was built without a message.
    Result buildInvoiceDocument();
    // Submission of the current send record: ok when the authority accepted it and its
    // transaction id is recorded (and committed).
    Result submitCurrentRecord();
    // Status query of the current send record's transaction: ok when a reply was read.
    Result queryCurrentStatus();

    // Kept under the window's names for its callers.
    static NavClient::StatusReading readStatusReply(const QString& reply) { return NavClient::readStatusReply(reply); }

private:
    void takeRequest(const NavRequest& r);
    void readTokenExchangeMemo();
    void readManageInvoiceMemo();

    db::Dataset* records_;
    std::unique_ptr<NavSession> session_;
    LastResult last_;
    Memos memos_;
};
