#pragma once
#include "core/base/AppError.h"
#include <QDateTime>
#include <QDomDocument>
#include <QString>
#include <functional>

// An error of the client that ends one operation: a template that cannot be read, a
// request or reply file that cannot be written.
class NavError : public AppError {
public:
    using AppError::AppError;
};

// The technical user and the software identity every request carries. The password is held
// only as its SHA-512 hash.
struct NavCredentials {
    QString login;
    QString passwordHash;
    QString exchangeKey;
    QString signKey;
    QString softwareId;

    // The technical user stored last (the row with the highest id) and the deployment's software id.
    static NavCredentials load();
};

// One filled request document with the values it was built from.
struct NavRequest {
    QDomDocument doc;
    QString requestId;
    QString longTimestamp;  // 2020-07-01T08:05:03.000Z
    QString shortTimestamp; // 20200701080503
    QString signatureInput; // as signed, the signature key masked
    QString signature;

    QByteArray bytes() const { return doc.toByteArray(2); }
};

// Builds the request documents of the authority's interface from the templates in
// "xml_minta": timestamps, request ids, the password hash and the signatures, the common
// part and each operation's own positions. Nothing here talks to the network or the database.
class NavRequestBuilder {
public:
    // Makes the request id of one request from its prefix (two letters and six digits) and
    // the short UTC timestamp.
    using RequestIds = std::function<QString(const QString& prefix, const QString& shortTimestamp)>;

    explicit NavRequestBuilder(NavCredentials credentials = {});

    NavCredentials credentials;
    RequestIds requestIds; // unset: the prefix and the last seven digits of the timestamp
    // Taken by the next request instead of a new id (an id reserved beforehand), then cleared.
    mutable QString reservedRequestId;

    // The common part of a request; extraSignature is appended to the signature input.
    NavRequest build(const QString& templateName, const QString& prefixLetters, const QString& extraSignature = {}) const;

    NavRequest tokenExchange() const;
    // letter: "C" CREATE, "S" STORNO (and "M", "A"); token: the decrypted exchange token.
    NavRequest manageInvoice(const QString& letter, const QString& base64, const QString& token) const;
    // returnOriginal: the reply carries the documents of the submission as they were sent.
    NavRequest transactionStatus(const QString& transactionId, bool returnOriginal = false) const;
    // The exchanges the authority received between the two UTC times, one page of them.
    NavRequest transactionList(const QDateTime& fromUtc, const QDateTime& toUtc, int page) const;
    // Does the authority hold an invoice of this number issued by us (OUTBOUND)?
    NavRequest invoiceCheck(const QString& invoiceNumber) const;

    static QString longTimestamp(const QDateTime& local);
    // The authority's timestamp form with milliseconds, for a time already in UTC.
    static QString utcTimestamp(const QDateTime& utc);
    static QString shortTimestamp(const QDateTime& local);
    // "RA100000" style prefix: two letters and the first six digits of the developer's tax number.
    static QString requestIdPrefix(const QString& letters);
    static QString operationCode(const QString& letter);
    // Hash of the invoice for the signature: filled for "C" and "S" only.
    static QString invoiceHashFor(const QString& letter, const QString& base64);
    static QString mask(const QString& secret);

    // The element child at a position (whitespace and other nodes not counted).
    static QDomElement child(const QDomNode& n, int index);
    // Replaces the element's content with the text (characters XML cannot hold dropped).
    static void setText(QDomDocument& doc, QDomElement e, const QString& text);
};
