#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class QSslServer;
class QSslSocket;
class QTemporaryDir;

// A stand-in of the authority's interface (version 2.0) for tests: HTTPS on 127.0.0.1 with a
// certificate made at test time. Every request is checked against invoiceApi.xsd (when the
// authority's schemas are at hand), then its user block: login, password hash, tax number
// and signature. It issues encrypted exchange tokens, accepts submissions whose document
// passes invoiceData.xsd, answers status queries from a script, and fails on demand.
class LocalNavService : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        Normal,
        Http500,        // HTTP 500 with a plain-text body
        HtmlBody,       // HTTP 200 with an HTML page
        Garbage,        // HTTP 200 with bytes that are no XML
        Stall,          // reads the request and never answers
        Refuse,         // nothing listens on the port
        UntrustedCert,  // presents a certificate the client does not trust
        ShortToken,     // an exchange token of one block only
        DropReply,      // processes the request, then drops the connection without a reply
        CloseAfterRead, // reads the request and closes the connection without processing it
    };

    struct Request {
        QString operation;
        QByteArray body;
        QString schemaErrors; // empty when the request passed invoiceApi.xsd (or was not checked)
    };

    LocalNavService();
    ~LocalNavService() override;

    // Listens and points the client at the service (VARNOLT_NAV_BASE_URL, VARNOLT_NAV_CA_FILE).
    bool start();
    void setMode(Mode m);
    QString baseUrl() const;
    QString caFile() const;
    bool validatesRequests() const { return !apiSchema_.isEmpty() && checkRequests; }
    // Long runs may leave the schema checks of requests and documents out.
    bool checkRequests = true, checkDocuments = true;

    // The account the service knows.
    QString login, password, signKey, exchangeKey, taxNumber;
    // Further technical users of the same tax number, each with its own keys.
    struct User {
        QString login, password, signKey, exchangeKey;
    };
    QList<User> otherUsers;
    // States answered by the status queries, one per query, the last one repeated.
    QStringList statusScript{QStringLiteral("DONE")};
    QString statusMessage; // message of an ABORTED or warned result
    void restartStatusScript() { statusIndex_ = 0; }

    // Per request, a fault instead of the normal answer (Normal: none); consulted in Normal mode.
    std::function<Mode(const QString& operation)> faultFor;

    // Taxpayers the query knows valid: eight digits and name.
    QHash<QString, QString> taxpayers;

    QList<Request> requests;
    // What the authority holds: per invoice number, the accepted documents in order.
    QHash<QString, QList<QByteArray>> invoices;
    // Requests refused because their id was used before.
    int repeatedIds = 0;
    QStringList issuedTokens;        // decrypted tokens handed out
    QStringList issuedEncodedTokens; // as sent
    QStringList transactions;        // ids of accepted submissions
    // An accepted submission, as the transaction list and the original-request query show it.
    struct Transaction {
        QString id;
        QDateTime insDate; // arrival, UTC
        QString login;     // insCusUser
        QList<QByteArray> documents;
        QString lastStatus; // the status last answered for it; empty before any
    };
    QList<Transaction> exchanges;
    // For this long after arrival a submission is still being processed: its status reads
    // RECEIVED and queryInvoiceCheck does not find it (it is not yet a valid invoice).
    int processingMs = 0;
    // A request is processed when it arrives, and its answer leaves this much later (a slow
    // authority or line); a client that gives up meanwhile gets nothing.
    int replyDelayMs = 0;
    // For this long after arrival the transaction list does not show a submission yet (its
    // query side behind its processing).
    qint64 listLagMs = 0;
    // The service's clock, which stamps its replies and the arrival of submissions: the
    // workstation's real clock moved by clockOffsetMs (time passing, or a clock hours off).
    qint64 clockOffsetMs = 0;
    QDateTime now() const { return QDateTime::currentDateTimeUtc().addMSecs(clockOffsetMs); }
    void setNow(const QDateTime& t) { clockOffsetMs = QDateTime::currentDateTimeUtc().msecsTo(t); }
    // Exchanges of other users of the tax number, listed beside ours (a login of their own).
    void addForeignExchange(const QString& login, const QByteArray& document);
    QString validityFrom = QStringLiteral("2020-07-01T08:05:03.000Z");
    QString validityTo = QStringLiteral("2020-07-01T08:10:03.000Z");

private:
    void onConnection();
    void onReadable(QSslSocket* s);
    QByteArray handle(const QString& operation, const QByteArray& body, int* status);
    QString lintFile(const QString& schema, const QByteArray& xml);
    void reply(QSslSocket* s, int status, const QByteArray& body,
               const QByteArray& contentType = "application/xml;charset=UTF-8");
    QByteArray error(const QString& code, const QString& message) const;
    QString basicHeader(const QString& requestId) const;
    bool listen(bool trusted);

    std::unique_ptr<QSslServer> server_;
    QHash<QSslSocket*, QByteArray> buffers_;
    QSet<QString> usedTokens_;
    QSet<QString> usedRequestIds_;
    Mode mode_ = Mode::Normal;
    quint16 port_ = 0;
    int statusIndex_ = 0;
    QString apiSchema_, dataSchema_;
    std::unique_ptr<QTemporaryDir> work_;
};
