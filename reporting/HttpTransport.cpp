/*
 * Sends one XML document by HTTPS POST to the authority's invoice service and turns what happened
 * into a Reply. post refuses non-https addresses and an already shut wait gate, builds a request
 * with a verified TLS configuration and a body that cannot be replayed, then runs a local event
 * loop until the reply finishes, the timer fires or the gate shuts. Afterwards it decides whether
 * the request may have reached the server and copies status and body, and readOutcome sorts the
 * result into Ok, ProtocolError or GeneralError with a Hungarian message. The default time-out is
 * process-wide state.
 */
#include "reporting/HttpTransport.h"
#include "core/platform/WaitGate.h"
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

namespace {
// Milliseconds; post reads it as its default argument at each call, so setDefaultTimeoutMs affects
// only later calls.
int g_timeout = 60000;

// The request body, readable once. Qt's HTTP layer repeats a request whose connection
// closed before an answer came, by rewinding its body; for a submission that would report
// an invoice a second time. A body that cannot be rewound makes that repeat fail instead.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(const QByteArray& data) : data_(data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    // Bytes not yet handed out plus whatever QIODevice holds in its own buffer.
    qint64 bytesAvailable() const override { return data_.size() - pos_ + QIODevice::bytesAvailable(); }
    qint64 size() const override { return data_.size(); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = qMin(max, qint64(data_.size()) - pos_);
        // Once everything is read, -1 marks the end of data; e.g. 10 bytes read as 4, 4 and 2,
        // then -1.
        if (n <= 0)
            return -1;
        memcpy(out, data_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 pos_ = 0;
};

const char* const kTestBase = "https://api-test.onlineszamla.nav.gov.hu";
const char* const kProductionBase = "https://api.onlineszamla.nav.gov.hu";

QSslConfiguration tlsConfiguration()
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setProtocol(QSsl::TlsV1_2OrLater);
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Certificates from this PEM file are added to the default CA list, not substituted for it; an
    // unset variable, or a file yielding no certificate, leaves the defaults alone.
    const QString caFile = qEnvironmentVariable("VARNOLT_NAV_CA_FILE");
    if (!caFile.isEmpty()) {
        const auto extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (!extra.isEmpty()) {
            auto cas = c.caCertificates();
            cas += extra;
            c.setCaCertificates(cas);
        }
    }
    return c;
}
} // namespace

int HttpTransport::defaultTimeoutMs() { return g_timeout; }
void HttpTransport::setDefaultTimeoutMs(int ms) { g_timeout = ms; }

QString HttpTransport::baseUrl(bool testService)
{
    const QString env = qEnvironmentVariable("VARNOLT_NAV_BASE_URL");
    if (!env.isEmpty())
        return env.endsWith(QLatin1Char('/')) ? env.chopped(1) : env;
    return QString::fromLatin1(testService ? kTestBase : kProductionBase);
}

QUrl HttpTransport::operationUrl(bool testService, const QString& operation)
{
    return QUrl(baseUrl(testService) + QStringLiteral("/invoiceService/v2/") + operation);
}

namespace {

// The POST of one request document.
QNetworkRequest postRequest(const QUrl& url, qint64 bodySize, int timeoutMs)
{
    QNetworkRequest req(url);
    req.setSslConfiguration(tlsConfiguration());
    req.setRawHeader("Accept", "application/xml");
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml; charset=UTF-8"));
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Varnolt online szamla 5.0.0"));
    // Redirects are not followed, so a 3xx status reaches readOutcome and becomes a ProtocolError.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt's transfer time-out uses the same limit as the timer in post; either one ends the reply
    // as a cancel that readOutcome reports as a time-out.
    req.setTransferTimeout(timeoutMs);
    // Sent once, as it is: no buffered copy Qt could send again, one request per connection.
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The length is taken from the byte array, as OneShotBody is sequential and unbuffered.
    req.setHeader(QNetworkRequest::ContentLengthHeader, bodySize);
    req.setRawHeader("Connection", "close");
    return req;
}

// What became of the request, in `out`: the user's stop, the time-out, the answer, or the fault.
void readOutcome(HttpTransport::Reply& out, QNetworkReply& reply, bool stopped, bool timedOut, int timeoutMs)
{
    const auto err = reply.error();
    // Order matters: the user's stop also ends as OperationCanceledError, so it is tested before
    // the time-out branch, which takes every other cancel, from the timer or from Qt's transfer
    // time-out, as a time-out.
    if (stopped && err == QNetworkReply::OperationCanceledError) {
        out.outcome = HttpTransport::Outcome::GeneralError;
        out.errorMessage = out.sent ? QStringLiteral("A várakozást a felhasználó megszakította, mielőtt a NAV válaszolt; "
                                                     "a kérés eredménye nem ismert.")
                                    : QStringLiteral("A kérés nem indult el a NAV felé: a várakozást a felhasználó "
                                                     "megszakította.");
        out.body.clear();
    } else if (timedOut || err == QNetworkReply::OperationCanceledError || err == QNetworkReply::TimeoutError) {
        out.outcome = HttpTransport::Outcome::GeneralError;
        // Seconds as Hungarian writes them: a decimal comma, no decimals for whole seconds.
        QString seconds = QString::number(timeoutMs / 1000.0, 'f', timeoutMs % 1000 ? 1 : 0);
        seconds.replace(QLatin1Char('.'), QLatin1Char(','));
        out.errorMessage = QStringLiteral("Időtúllépés: a NAV szervere %1 másodperc alatt nem válaszolt.").arg(seconds);
        out.body.clear();
    } else if (err == QNetworkReply::NoError && out.httpStatus >= 200 && out.httpStatus < 300) {
        out.outcome = HttpTransport::Outcome::Ok;
    } else if (out.httpStatus >= 300) {
        out.outcome = HttpTransport::Outcome::ProtocolError;
        out.errorMessage = QStringLiteral("HTTP/1.1 %1 %2")
                               .arg(out.httpStatus)
                               .arg(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else {
        // No 2xx success and no status of 300 or more: the body is discarded and the message
        // depends on TLS failure and on sent.
        out.outcome = HttpTransport::Outcome::GeneralError;
        const QString host = reply.url().host();
        if (err == QNetworkReply::SslHandshakeFailedError)
            out.errorMessage = QStringLiteral("A NAV szerverének tanúsítványa nem ellenőrizhető, a kapcsolat megszakítva: %1")
                                   .arg(HttpTransport::networkErrorText(err, host));
        else if (out.sent)
            // The request left: what became of it is for the caller to find out.
            out.errorMessage =
                QStringLiteral("A kapcsolat megszakadt a NAV válasza előtt (%1)").arg(HttpTransport::networkErrorText(err, host));
        else
            out.errorMessage = QStringLiteral("Nem érhető el a NAV szervere: %1").arg(HttpTransport::networkErrorText(err, host));
        out.body.clear();
    }
}

} // namespace

HttpTransport::Reply HttpTransport::post(const QUrl& url, const QByteArray& body, int timeoutMs)
{
    Reply out;
    // Checked before anything is created; sent stays false and outcome stays GeneralError, as
    // Reply's defaults give.
    if (url.scheme() != QLatin1String("https")) {
        out.errorMessage = QStringLiteral("Csak titkosított (https) kapcsolat engedélyezett: %1").arg(url.toString());
        return out;
    }
    platform::WaitGate* gate = platform::waitGate();
    if (gate && gate->isShut()) {
        out.errorMessage = QStringLiteral("A kérés nem indult el a NAV felé: a várakozást a felhasználó megszakította.");
        return out;
    }
    // A new manager for each call, so no connection is shared between posts; a proxy is never
    // used.
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    // The unique_ptr owns the reply; declared after upload, it is destroyed first, so the reply
    // never outlives its body.
    nam.setAutoDeleteReplies(false);
    QNetworkRequest req = postRequest(url, body.size(), timeoutMs);

    OneShotBody upload(body);
    std::unique_ptr<QNetworkReply> reply(nam.post(req, &upload));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    // The timer and the gate both abort the reply; their flags tell readOutcome which one it was,
    // since both end as OperationCanceledError.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool stopped = false;
    if (gate)
        QObject::connect(gate, &platform::WaitGate::shutting, &loop, [&] {
            stopped = true;
            reply->abort();
        });
    qint64 uploaded = 0;
    // Keeps the largest count reported; any non-zero value means bytes left for the server.
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &loop, [&uploaded](qint64 sent, qint64) {
        uploaded = qMax(uploaded, sent);
    });
    timer.start(timeoutMs);
    // A reply already finished skips the loop; the timer is still stopped below.
    if (!reply->isFinished()) {
        const platform::WaitGate::Wait span(gate);
        loop.exec(platform::waitFlags());
    }
    timer.stop();

    // Errors that mean no connection was made. E.g. HostNotFoundError with nothing uploaded gives
    // sent false; RemoteHostClosedError gives true even with nothing uploaded.
    const auto neverConnected = [](QNetworkReply::NetworkError e) {
        return e == QNetworkReply::ConnectionRefusedError || e == QNetworkReply::HostNotFoundError
            || e == QNetworkReply::SslHandshakeFailedError || e == QNetworkReply::ProxyConnectionRefusedError
            || e == QNetworkReply::ProxyNotFoundError || e == QNetworkReply::ProtocolUnknownError;
    };
    out.sent = uploaded > 0 || !neverConnected(reply->error());
    out.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Read only while the reply is open; readOutcome clears it again for a stop, a time-out or a
    // fault.
    if (reply->isOpen())
        out.body = reply->readAll();
    readOutcome(out, *reply, stopped, timedOut, timeoutMs);
    return out;
}

QString HttpTransport::networkErrorText(QNetworkReply::NetworkError error, const QString& host)
{
    // Qt's own texts are English; the user gets the cause in Hungarian words.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("a kiszolgáló (%1) elutasította a kapcsolatot.").arg(host);
    case QNetworkReply::RemoteHostClosedError:
    // ContentReSendError comes when Qt would have to send the body again, which OneShotBody
    // refuses; to the user it reads as a closed connection.
    case QNetworkReply::ContentReSendError:
        return QStringLiteral("a kiszolgáló (%1) bontotta a kapcsolatot.").arg(host);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("a kiszolgáló (%1) nem található; ellenőrizze az internetkapcsolatot.").arg(host);
    // A cancel and a time-out share the wording of an answer that did not come in time.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("a kiszolgáló (%1) nem válaszolt időben.").arg(host);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("a kiszolgáló (%1) tanúsítványa nem megbízható vagy érvénytelen.").arg(host);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("a hálózat nem érhető el.");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("a proxy kiszolgáló nem érhető el.");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("a kiszolgáló (%1) hibás átirányítást küldött.").arg(host);
    default:
        // Qt's own codes mean nothing to the user.
        return QStringLiteral("a hálózati kapcsolat megszakadt.");
    }
}
