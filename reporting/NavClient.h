#pragma once
#include "reporting/HttpTransport.h"
#include <QString>

// What one exchange with the authority came to. Every failure carries one Hungarian text.
struct NavReply {
    enum class Kind {
        Ok,       // the expected reply, funcCode OK
        Refused,  // the authority answered with an error (funcCode, errorCode, message)
        NotXml,   // an answer that is not the expected XML (HTML, empty, truncated, another document)
        NoAnswer, // the request left, no answer came (time-out, connection dropped)
        NotSent,  // the request never reached the service (no connection, TLS, address)
    };
    Kind kind = Kind::NotSent;
    int httpStatus = 0;
    QString body; // as it came
    QString funcCode, errorCode, message;
    QString transportError;

    bool ok() const { return kind == Kind::Ok; }
    // The authority may have processed the request: it left and no readable answer says what became of it.
    bool outcomeUnknown() const;
    // The one message of a failure: "Hibauzenet:" and what the authority or the line said.
    QString text() const;
};

// Posts requests to the authority and reads its replies. Reading is by element name within
// the authority's namespace; nothing here writes files or the database.
class NavClient {
public:
    // Posts the request of `operation` and reads the reply, whose root must be `expectedRoot`.
    static NavReply exchange(const QString& operation, const QByteArray& request, const QString& expectedRoot);
    // Reads a reply that came with this HTTP outcome (separate for tests).
    static NavReply read(const HttpTransport::Reply& r, const QString& expectedRoot);

    // The send state a status reply names (empty when none) and the message it goes with.
    struct StatusReading {
        QString state;
        bool messageChanges = false;
        QString message;
    };
    static StatusReading readStatusReply(const QString& reply);
    // Text of the reply's first <message> element, entities decoded; empty when there is none.
    static QString firstMessage(const QString& reply);
    // Text of the first element of that name in the reply; empty when there is none.
    static QString elementText(const QString& reply, const QString& name);
};
