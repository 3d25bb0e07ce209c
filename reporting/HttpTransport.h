#pragma once
#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

// Posts a request document to the authority and waits for the answer: TLS 1.2 or later,
// the server's certificate verified (system CAs, plus the file named by
// VARNOLT_NAV_CA_FILE), with a time-out. User input waits meanwhile, unless a wait gate is in
// place (core/platform/WaitGate.h): then a shut gate aborts the request.
class HttpTransport {
public:
    // The cause of a failed connection in Hungarian words, naming the host.
    static QString networkErrorText(QNetworkReply::NetworkError error, const QString& host);

    enum class Outcome {
        Ok,            // HTTP 2xx, body holds the reply
        ProtocolError, // the server answered with an HTTP error; body holds its reply
        GeneralError,  // no answer: connection, TLS, name resolution, time-out
    };
    struct Reply {
        Outcome outcome = Outcome::GeneralError;
        int httpStatus = 0;
        QByteArray body;
        QString errorMessage;
        // The request may have reached the server: only a connection that was never made
        // (refused, unknown host, untrusted certificate, plain http) leaves this false.
        bool sent = false;
    };

    // Base address of the service: VARNOLT_NAV_BASE_URL when set, else the authority's
    // test or production service.
    static QString baseUrl(bool testService);
    static QUrl operationUrl(bool testService, const QString& operation);

    static Reply post(const QUrl& url, const QByteArray& body, int timeoutMs = defaultTimeoutMs());

    static int defaultTimeoutMs();
    static void setDefaultTimeoutMs(int ms); // tests shorten it
};
