/*
 * Answers HTTPS requests on the local host the way the authority's invoice API does, so tests can
 * run the program's client against it. start() listens with a self-signed certificate made by
 * openssl and publishes the base URL and the certificate file in the environment. Each
 * connection's bytes are buffered until one whole request has arrived. onReadable then applies the
 * chosen failure mode and checks the request against the API schema when one is found. handle()
 * checks the user, signature and request id before answering the operation from members that hold
 * issued tokens, transactions and invoices, which the tests also read.
 */
#include "LocalNavService.h"
#include "TestEnv.h"
#include "reporting/NavCrypto.h"
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

namespace {

// The namespace of every response's root element.
const char* const kApiNs = "http://schemas.nav.gov.hu/OSA/2.0/api";

// Key pairs made once per test program: one the client trusts, one it does not.
struct Certificates {
    // Both pairs live in this temporary directory, which is removed when the static object is
    // destroyed at exit.
    QTemporaryDir dir;
    bool ok = false;
    QString cert(bool trusted) const { return dir.filePath(trusted ? "cert.pem" : "other-cert.pem"); }
    QString key(bool trusted) const { return dir.filePath(trusted ? "key.pem" : "other-key.pem"); }
    // ok is true only when both openssl runs succeeded; listen() refuses to start otherwise.
    Certificates() { ok = make("cert.pem", "key.pem") && make("other-cert.pem", "other-key.pem"); }
    bool make(const char* cert, const char* key)
    {
        QProcess p;
        p.start("openssl",
                {"req",
                 "-x509",
                 "-newkey",
                 "ec",
                 "-pkeyopt",
                 "ec_paramgen_curve:prime256v1",
                 "-nodes",
                 "-keyout",
                 dir.filePath(key),
                 "-out",
                 dir.filePath(cert),
                 "-days",
                 "2",
                 "-subj",
                 "/CN=127.0.0.1",
                 "-addext",
                 "subjectAltName=IP:127.0.0.1"});
        // Waits up to 30 s; a failed start, a timeout or a nonzero exit gives false.
        return p.waitForFinished(30000) && p.exitCode() == 0;
    }
};

Certificates& certificates()
{
    // Made on first use and shared by every service in the process, so openssl runs at most twice
    // per program.
    static Certificates c;
    return c;
}

// A missing element yields a null element whose text is empty, so a missing field compares as an
// empty string in the checks below.
QDomElement named(const QDomElement& parent, const char* name) { return parent.firstChildElement(QString::fromLatin1(name)); }

// The ampersand is replaced first so the entities added for < and > are not escaped again: a<b&c
// becomes a&lt;b&amp;c.
QString esc(const QString& s)
{
    QString r = s;
    return r.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
}

// The software block that every response carries after its result.
const char* const kSoftware =
    "<software><softwareId>HU00000000NAVTEST0</softwareId><softwareName>Local test service</softwareName>"
    "<softwareOperation>ONLINE_SERVICE</softwareOperation><softwareMainVersion>2.0</softwareMainVersion>"
    "<softwareDevName>test</softwareDevName><softwareDevContact>test@example.hu</softwareDevContact></software>";

} // namespace

// The account accepted when no entry of otherUsers matches the login; work_ holds the request
// files given to xmllint.
LocalNavService::LocalNavService()
    : login("tesztfelhasznal"),
      password("Jelszo1234"),
      signKey("ac-ts0o-2f399zam4u397Q45CEA4S3XG"),
      exchangeKey("8D2EA2D1C4C2F7E3"),
      taxNumber("11111111"),
      work_(std::make_unique<QTemporaryDir>())
{
    const QString shared = authorityFilesDir() + QStringLiteral("/schemas");
    // Schema checks happen only when invoiceApi.xsd is found in the shared schemas directory;
    // otherwise both schema paths stay empty and every check is skipped.
    if (!authorityFilesDir().isEmpty() && QFile::exists(shared + "/invoiceApi.xsd")) {
        apiSchema_ = QDir(shared).absoluteFilePath("invoiceApi.xsd");
        dataSchema_ = QDir(shared).absoluteFilePath("invoiceData.xsd");
    }
}

LocalNavService::~LocalNavService()
{
    // Removing the variables means a later client is no longer pointed at this service's port;
    // sockets still open are aborted.
    qunsetenv("VARNOLT_NAV_BASE_URL");
    qunsetenv("VARNOLT_NAV_CA_FILE");
    for (QSslSocket* s : buffers_.keys())
        s->abort();
}

// Loads the trusted or the other pair; no client certificate is asked for, TLS 1.2 or later is
// required and a handshake gets 5 s. Listening on port_ lets a relisten from setMode reuse the
// port start() chose, so the published URL stays right; a port of zero makes the system pick one.
bool LocalNavService::listen(bool trusted)
{
    const Certificates& c = certificates();
    if (!c.ok)
        return false;
    QFile cf(c.cert(trusted)), kf(c.key(trusted));
    if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly))
        return false;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(&cf, QSsl::Pem));
    conf.setPrivateKey(QSslKey(&kf, QSsl::Ec, QSsl::Pem));
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    server_ = std::make_unique<QSslServer>();
    server_->setSslConfiguration(conf);
    server_->setHandshakeTimeout(5000);
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &LocalNavService::onConnection);
    return server_->listen(QHostAddress::LocalHost, port_);
}

bool LocalNavService::start()
{
    if (!listen(true))
        return false;
    // The port is read after listening, so the published base URL names the port actually bound;
    // the CA file is always the trusted certificate, so the client's check fails after
    // UntrustedCert.
    port_ = server_->serverPort();
    qputenv("VARNOLT_NAV_BASE_URL", baseUrl().toUtf8());
    qputenv("VARNOLT_NAV_CA_FILE", caFile().toUtf8());
    return true;
}

void LocalNavService::setMode(Mode m)
{
    mode_ = m;
    // Refuse drops the server, so connections are refused; UntrustedCert listens again with the
    // other certificate; every other mode only changes how onReadable and handle answer.
    if (m == Mode::Refuse) {
        server_.reset();
    } else if (m == Mode::UntrustedCert) {
        server_.reset();
        listen(false);
    }
}

void LocalNavService::addForeignExchange(const QString& otherLogin, const QByteArray& document)
{
    // The foreign exchange goes into exchanges only, and its id uses the submissions' numbering:
    // with one submission stored, one transaction and one exchange, the next id is 4 followed by
    // 00000000000003.
    const QString id = QStringLiteral("4%1").arg(transactions.size() + exchanges.size() + 1, 14, 10, QLatin1Char('0'));
    exchanges << Transaction{id, now(), otherLogin, {document}, QStringLiteral("DONE")};
}

QString LocalNavService::basicHeader(const QString& requestId) const
{
    // An empty request id is written as UNKNOWN; now() is formatted with milliseconds and a
    // literal Z.
    return QString("<header><requestId>%1</requestId><timestamp>%2</timestamp><requestVersion>2.0</requestVersion>"
                   "<headerVersion>1.0</headerVersion></header>")
        .arg(esc(requestId.isEmpty() ? "UNKNOWN" : requestId), now().toString("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString LocalNavService::baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }
QString LocalNavService::caFile() const { return certificates().cert(true); }

void LocalNavService::onConnection()
{
    // Takes every pending connection in one call; each socket gets its buffer entry and two
    // handlers, and the disconnect handler frees both.
    while (server_ && server_->hasPendingConnections()) {
        auto* s = qobject_cast<QSslSocket*>(server_->nextPendingConnection());
        if (!s)
            continue;
        buffers_.insert(s, {});
        connect(s, &QIODevice::readyRead, this, [this, s] { onReadable(s); });
        connect(s, &QAbstractSocket::disconnected, this, [this, s] {
            buffers_.remove(s);
            s->deleteLater();
        });
        // Reads bytes that have already arrived when the handlers are connected.
        if (s->bytesAvailable())
            onReadable(s);
    }
}

void LocalNavService::onReadable(QSslSocket* s)
{
    QByteArray& buf = buffers_[s];
    buf += s->readAll();
    // Bytes gather in the socket's buffer until the blank line that ends the headers is present.
    const int end = buf.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> head = buf.left(end).split('\n');
    qsizetype length = 0;
    // Content-Length is matched case-insensitively; 15 is the length of content-length:, so the
    // trimmed rest is the number. Without that header the body length is 0.
    for (const QByteArray& l : head)
        if (l.toLower().startsWith("content-length:"))
            length = l.mid(15).trimmed().toLongLong();
    // end + 4 skips the blank line's four bytes; nothing is answered until the whole body has
    // arrived.
    if (buf.size() < end + 4 + length)
        return;
    const QByteArray body = buf.mid(end + 4, length);
    // The path is the second word of the request line: POST /invoiceService/v2/tokenExchange
    // HTTP/1.1 yields operation tokenExchange from its last segment.
    const QList<QByteArray> requestLine = head.value(0).trimmed().split(' ');
    const QString path = QString::fromLatin1(requestLine.value(1));
    // Cleared after one request, as each reply closes the connection.
    buf.clear();

    const QString operation = path.section('/', -1);
    Request r{operation, body, {}};
    Mode mode = mode_;
    // faultFor chooses a mode per operation, and only while the set mode is Normal.
    if (mode == Mode::Normal && faultFor)
        mode = faultFor(operation);
    // The failure modes below record the request, then either close without an answer, keep the
    // socket open without one, or answer with an error, an HTML page or bytes that are not XML.
    if (mode == Mode::CloseAfterRead) {
        requests << r;
        s->abort();
        return;
    }
    if (mode == Mode::Stall) {
        requests << r;
        return;
    }
    if (mode == Mode::Http500) {
        requests << r;
        reply(s, 500, "Internal Server Error", "text/plain");
        return;
    }
    if (mode == Mode::HtmlBody) {
        requests << r;
        reply(s,
              200,
              "<!DOCTYPE html><html><head><title>Karbantartás</title></head><body><p>Karbantartás<br>"
              "</body></html>",
              "text/html");
        return;
    }
    if (mode == Mode::Garbage) {
        requests << r;
        // The explicit length keeps the bytes after the embedded zero, which a C string would cut
        // off.
        reply(s, 200, QByteArray("\x01\xff<<garbage>>&\x00\x13", 14), "application/xml");
        return;
    }
    if (!path.startsWith("/invoiceService/v2/")) {
        requests << r;
        reply(s, 404, "Not Found", "text/plain");
        return;
    }
    // Requests are checked against the API schema only when one was found and checkRequests is
    // set; an empty result means valid.
    r.schemaErrors = apiSchema_.isEmpty() || !checkRequests ? QString() : lintFile(apiSchema_, body);
    requests << r;
    int status = 200;
    QByteArray out;
    // A request failing the schema is not handled, and its error carries at most 1000 characters
    // of xmllint's output.
    if (!r.schemaErrors.isEmpty()) {
        status = 400;
        out = error("SCHEMA_VIOLATION", r.schemaErrors.left(1000));
    } else {
        out = handle(operation, body, &status);
    }
    // DropReply runs handle first, so tokens, transactions and invoices are stored as for an
    // answered request, and then closes without answering.
    if (mode == Mode::DropReply) {
        s->abort();
        return;
    }
    if (replyDelayMs > 0) {
        // The socket is the timer's context: a connection the client closed takes its answer with it.
        QTimer::singleShot(replyDelayMs, s, [this, s, status, out] { reply(s, status, out); });
        return;
    }
    reply(s, status, out);
}

void LocalNavService::reply(QSslSocket* s, int status, const QByteArray& body, const QByteArray& contentType)
{
    // Statuses other than 200, 400 and 404 all get the 500 reason phrase.
    const QByteArray reason = status == 200 ? "OK"
        : status == 400                     ? "Bad Request"
        : status == 404                     ? "Not Found"
                                            : "Internal Server Error";
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // Each reply closes its connection: Connection: close is announced and the socket disconnects
    // after writing.
    s->write(out);
    s->flush();
    s->disconnectFromHost();
}

QString LocalNavService::lintFile(const QString& schema, const QByteArray& xml)
{
    // Writes the XML to the work directory under a name numbered by the requests recorded so far,
    // and runs xmllint without network access. An empty string means the document is valid;
    // otherwise xmllint's error output is returned.
    const QString file = work_->filePath(QStringLiteral("request-%1.xml").arg(requests.size()));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot store the request");
    f.write(xml);
    f.close();
    QProcess p;
    p.start("xmllint", {"--noout", "--nonet", "--schema", schema, file});
    if (!p.waitForFinished(30000))
        return QStringLiteral("xmllint did not finish");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

QByteArray LocalNavService::error(const QString& code, const QString& message) const
{
    // Error answers carry a header with request id UNKNOWN, funcCode ERROR, the code and the
    // escaped message.
    return QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeneralErrorResponse xmlns=\"%1\">%2<result>"
                   "<funcCode>ERROR</funcCode><errorCode>%3</errorCode><message>%4</message></result>%5"
                   "</GeneralErrorResponse>\n")
        .arg(kApiNs, basicHeader({}), code, esc(message), kSoftware)
        .toUtf8();
}

QByteArray LocalNavService::handle(const QString& operation, const QByteArray& body, int* status)
{
    QDomDocument doc;
    // Checks run in this order: parseable XML, then user, tax number and signature, then the
    // request id, then the operation itself.
    if (!doc.setContent(body)) {
        *status = 400;
        return error("INVALID_REQUEST", "not XML");
    }
    const QDomElement root = doc.documentElement();
    const QDomElement header = named(root, "header"), user = named(root, "user");
    const QString requestId = named(header, "requestId").text();
    const QDateTime ts = QDateTime::fromString(named(header, "timestamp").text(), Qt::ISODateWithMs);
    // The signature uses the request's timestamp in UTC as yyyyMMddHHmmss, milliseconds dropped.
    const QString shortTs = ts.toUTC().toString("yyyyMMddHHmmss");

    QString extra;
    // For a submission the signature also covers each operation: the SHA3-512 hex of its operation
    // name and data, concatenated in document order.
    if (operation == "manageInvoice") {
        const QDomElement ops = named(root, "invoiceOperations");
        for (QDomElement op = ops.firstChildElement("invoiceOperation"); !op.isNull();
             op = op.nextSiblingElement("invoiceOperation"))
            extra += NavCrypto::sha3_512Hex((named(op, "invoiceOperation").text() + named(op, "invoiceData").text()).toUtf8());
    }
    *status = 500;
    // The default account is replaced by the last entry of otherUsers with the same login.
    User account{login, password, signKey, exchangeKey};
    for (const User& u : otherUsers)
        if (u.login == named(user, "login").text())
            account = u;
    // Failures of user, tax number and signature go out with the 500 set above; an unknown login
    // fails here because it matches neither account.
    if (named(user, "login").text() != account.login
        || named(user, "passwordHash").text() != NavCrypto::sha512Hex(account.password.toUtf8()))
        return error("INVALID_SECURITY_USER", "Helytelen authentikációs adatok!");
    if (named(user, "taxNumber").text() != taxNumber)
        return error("INVALID_USER_RELATION", "A megadott adószám nem tartozik a felhasználóhoz.");
    if (named(user, "requestSignature").text() != NavCrypto::requestSignature(requestId, shortTs, account.signKey, extra))
        return error("INVALID_REQUEST_SIGNATURE", "A kérés aláírása érvénytelen.");

    // Request ids are unique per tax number in every exchange.
    const QString idKey = named(user, "taxNumber").text() + QLatin1Char('/') + requestId;
    // Only requests that passed the checks above reserve their id, so a rejected request can be
    // sent again with the same id; each repeat is counted in repeatedIds.
    if (usedRequestIds_.contains(idKey)) {
        ++repeatedIds;
        *status = 400;
        return error("INVALID_REQUEST", "A kérés azonosítója már használatban van (requestId already used).");
    }
    usedRequestIds_.insert(idKey);

    const QString header2 = basicHeader(requestId);
    QString out;
    if (operation == "tokenExchange") {
        // A token is a lowercase UUID of 36 characters followed by 12 uppercase hex characters of
        // another, 48 in all; ShortToken keeps the first 15.
        QString token = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        const QString tail = QUuid::createUuid().toString(QUuid::Id128).toUpper().left(12);
        token += tail;
        if (mode_ == Mode::ShortToken)
            token = token.left(15);
        // The token travels encrypted with the account's exchange key and base64-encoded; both
        // forms are kept for the tests.
        const QString encoded =
            QString::fromLatin1(NavCrypto::encryptToken(token.toUtf8(), account.exchangeKey.toUtf8()).toBase64());
        issuedTokens << token;
        issuedEncodedTokens << encoded;
        out = QString("<TokenExchangeResponse xmlns=\"%1\">%2<result><funcCode>OK</funcCode></result>%3"
                      "<encodedExchangeToken>%4</encodedExchangeToken><tokenValidityFrom>%5</tokenValidityFrom>"
                      "<tokenValidityTo>%6</tokenValidityTo></TokenExchangeResponse>")
                  .arg(kApiNs, header2, kSoftware, encoded, validityFrom, validityTo);
    } else if (operation == "manageInvoice") {
        const QString token = named(root, "exchangeToken").text();
        // A token counts once: it must have been issued and not yet used, and it is spent before
        // the documents are checked, so a request failing the data schema still uses it up.
        if (!issuedTokens.contains(token) || usedTokens_.contains(token))
            return error("INVALID_EXCHANGE_TOKEN", "Érvénytelen csere token.");
        usedTokens_.insert(token);
        const QDomElement ops = named(root, "invoiceOperations");
        QList<QByteArray> accepted;
        for (QDomElement op = ops.firstChildElement("invoiceOperation"); !op.isNull();
             op = op.nextSiblingElement("invoiceOperation")) {
            // Every document is checked before any is stored, so one failing document leaves
            // invoices and transactions unchanged.
            const QByteArray data = QByteArray::fromBase64(named(op, "invoiceData").text().toLatin1());
            const QString errors = dataSchema_.isEmpty() || !checkDocuments ? QString() : lintFile(dataSchema_, data);
            if (!errors.isEmpty()) {
                *status = 400;
                return error("SCHEMA_VIOLATION", errors.left(1000));
            }
            accepted << data;
        }
        // Each accepted document is filed under its invoice number, so a number sent twice has two
        // entries.
        for (const QByteArray& data : accepted) {
            QDomDocument d;
            d.setContent(data);
            invoices[named(d.documentElement(), "invoiceNumber").text()] << data;
        }
        // Ids grow by two per submission, as each adds to both transactions and exchanges: the
        // first is 4 followed by 00000000000001, the next 4 followed by 00000000000003.
        const QString id = QStringLiteral("4%1").arg(transactions.size() + exchanges.size() + 1, 14, 10, QLatin1Char('0'));
        transactions << id;
        exchanges << Transaction{id, now(), named(user, "login").text(), accepted, {}};
        out = QString("<ManageInvoiceResponse xmlns=\"%1\">%2<result><funcCode>OK</funcCode></result>%3"
                      "<transactionId>%4</transactionId></ManageInvoiceResponse>")
                  .arg(kApiNs, header2, kSoftware, id);
    } else if (operation == "queryTransactionStatus") {
        const QString id = named(root, "transactionId").text();
        Transaction* t = nullptr;
        // The last exchange with the id is used; an id in neither list is unknown.
        for (Transaction& e : exchanges)
            if (e.id == id)
                t = &e;
        if (!transactions.contains(id) && !t)
            return error("INVALID_TRANSACTION", "Ismeretlen tranzakció.");
        const bool original = named(root, "returnOriginalRequest").text() == "true";
        // A transaction younger than processingMs is always answered RECEIVED.
        const bool processing = t && t->insDate.msecsTo(now()) < processingMs;
        // A question about the original request is no status question of the script.
        QString state;
        if (processing)
            state = "RECEIVED";
        else if (original)
            state = t && !t->lastStatus.isEmpty() ? t->lastStatus : "RECEIVED";
        else
            state = statusScript.value(qMin(statusIndex_++, int(statusScript.size()) - 1));
        // Only status answers are remembered; queryInvoiceCheck reads them for ABORTED.
        if (t && !original)
            t->lastStatus = state;
        QString originals;
        if (original && t)
            for (const QByteArray& d : t->documents)
                originals += "<originalRequest>" + QString::fromLatin1(d.toBase64()) + "</originalRequest>";
        QString messages;
        // statusMessage is attached to status answers, as ERROR for ABORTED and WARN otherwise.
        if (!statusMessage.isEmpty() && !processing && !original)
            messages = QString("<businessValidationMessages><validationResultCode>%1</validationResultCode>"
                               "<message>%2</message></businessValidationMessages>")
                           .arg(state == "ABORTED" ? "ERROR" : "WARN", esc(statusMessage));
        out = QString("<QueryTransactionStatusResponse xmlns=\"%1\">%2<result><funcCode>OK</funcCode></result>%3"
                      "<processingResults><processingResult><index>1</index><invoiceStatus>%4</invoiceStatus>%5"
                      "<compressedContentIndicator>false</compressedContentIndicator>%6</processingResult>"
                      "<originalRequestVersion>2.0</originalRequestVersion></processingResults>"
                      "</QueryTransactionStatusResponse>")
                  .arg(kApiNs, header2, kSoftware, state, messages, originals);
    } else if (operation == "queryTransactionList") {
        const QDomElement ins = named(root, "insDate");
        const QDateTime from = QDateTime::fromString(named(ins, "dateTimeFrom").text(), Qt::ISODateWithMs);
        const QDateTime to = QDateTime::fromString(named(ins, "dateTimeTo").text(), Qt::ISODateWithMs);
        // A missing, unparsable or reversed interval is refused.
        if (!from.isValid() || !to.isValid() || to < from)
            return error("INVALID_REQUEST", "Hibás időintervallum.");
        QList<const Transaction*> listed;
        // Only exchanges inside the interval and older than listLagMs are listed, so a fresh
        // submission appears only after the lag.
        for (const Transaction& t : exchanges)
            if (t.insDate >= from && t.insDate <= to && t.insDate.msecsTo(now()) >= listLagMs)
                listed << &t;
        // Pages hold 100 items, with at least one page and a page number of at least 1: 250 listed
        // give 3 pages, and page 3 holds items 200 to 249.
        constexpr int kPage = 100;
        const int page = qMax(1, named(root, "page").text().toInt());
        const int pages = qMax(1, int((listed.size() + kPage - 1) / kPage));
        QString items;
        // itemCount is never below 1.
        for (int i = (page - 1) * kPage; i < qMin(int(listed.size()), page * kPage); ++i)
            items += QString("<transaction><insDate>%1</insDate><insCusUser>%2</insCusUser><source>OSZ</source>"
                             "<transactionId>%3</transactionId><originalRequestVersion>2.0</originalRequestVersion>"
                             "<itemCount>%4</itemCount></transaction>")
                         .arg(listed[i]->insDate.toString("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"), esc(listed[i]->login), listed[i]->id)
                         .arg(qMax(1, int(listed[i]->documents.size())));
        out = QString("<QueryTransactionListResponse xmlns=\"%1\">%2<result><funcCode>OK</funcCode></result>%3"
                      "<transactionListResult><currentPage>%4</currentPage><availablePage>%5</availablePage>%6"
                      "</transactionListResult></QueryTransactionListResponse>")
                  .arg(kApiNs, header2, kSoftware)
                  .arg(page)
                  .arg(pages)
                  .arg(items);
    } else if (operation == "queryTaxpayer") {
        const QString asked = named(root, "taxNumber").text();
        // Known tax numbers map to a name; for those, a fixed data block with the escaped name and
        // the number asked is added, and taxpayerValidity is true.
        const auto known = taxpayers.constFind(asked);
        QString data;
        if (known != taxpayers.cend())
            data = QString("<taxpayerData><taxpayerName>%1</taxpayerName><taxNumberDetail>"
                           "<ns2:taxpayerId>%2</ns2:taxpayerId><ns2:vatCode>2</ns2:vatCode><ns2:countyCode>41"
                           "</ns2:countyCode></taxNumberDetail><taxpayerAddressList><taxpayerAddressItem>"
                           "<taxpayerAddressType>HQ</taxpayerAddressType><taxpayerAddress>"
                           "<ns2:countryCode>HU</ns2:countryCode><ns2:postalCode>1011</ns2:postalCode>"
                           "<ns2:city>Budapest</ns2:city><ns2:streetName>Fő</ns2:streetName>"
                           "<ns2:publicPlaceCategory>utca</ns2:publicPlaceCategory><ns2:number>1.</ns2:number>"
                           "</taxpayerAddress></taxpayerAddressItem></taxpayerAddressList></taxpayerData>")
                       .arg(esc(known.value()), asked);
        out = QString("<QueryTaxpayerResponse xmlns=\"%1\" xmlns:ns2=\"http://schemas.nav.gov.hu/OSA/2.0/data\">%2"
                      "<result><funcCode>OK</funcCode></result>%3<infoDate>2019-01-01T00:00:00.000Z</infoDate>"
                      "<taxpayerValidity>%4</taxpayerValidity>%5</QueryTaxpayerResponse>")
                  .arg(kApiNs, header2, kSoftware, known != taxpayers.cend() ? "true" : "false", data);
    } else if (operation == "queryInvoiceCheck") {
        const QDomElement query = named(root, "invoiceNumberQuery");
        // Only a processed, valid invoice is in the system: one still being processed or
        // aborted is not.
        const QString number = named(query, "invoiceNumber").text();
        bool held = false;
        for (const Transaction& t : exchanges) {
            // An exchange counts only after processingMs and unless a status answer marked it
            // ABORTED, so an aborted invoice is still found until its status has been asked.
            if (t.insDate.msecsTo(now()) < processingMs || t.lastStatus == "ABORTED")
                continue;
            for (const QByteArray& d : t.documents) {
                QDomDocument doc;
                doc.setContent(d);
                held = held || named(doc.documentElement(), "invoiceNumber").text() == number;
            }
        }
        // A match also needs an outbound query.
        held = held && named(query, "invoiceDirection").text() == "OUTBOUND";
        out = QString("<QueryInvoiceCheckResponse xmlns=\"%1\">%2<result><funcCode>OK</funcCode></result>%3"
                      "<invoiceCheckResult>%4</invoiceCheckResult></QueryInvoiceCheckResponse>")
                  .arg(kApiNs, header2, kSoftware, held ? "true" : "false");
    } else {
        *status = 400;
        // An unknown operation gets 400 with its name as the message.
        return error("INVALID_OPERATION", operation);
    }
    *status = 200;
    // Every answered operation ends here and goes out as 200 with an XML declaration.
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + out + "\n").toUtf8();
}
