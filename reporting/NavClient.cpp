/*
 * Turns one HTTP exchange with the authority into a NavReply, and that reply into one user
 * message. exchange posts the request to the operation's URL and hands the transport reply to
 * read. read parses the body as namespaced XML and takes funcCode, errorCode and message from the
 * result block. It then classifies the reply as Ok, Refused, NotXml, NoAnswer or NotSent, and text
 * builds the message for each kind. Status replies are read separately by plain text search for
 * invoiceStatus elements, with elementText decoding the entities of the element it finds.
 */
#include "reporting/NavClient.h"
#include "core/settings/Settings.h"
#include <QDomDocument>

namespace {

// A reply counts as the authority's only when its root element lies in this namespace; read
// compares the parsed root's namespaceURI against it.
const char* const kApiNs = "http://schemas.nav.gov.hu/OSA/2.0/api";

// The texts of the authority's error codes the user can act on; others are shown as they come.
QString codeText(const QString& code)
{
    // Codes not listed here give an empty text, so text() adds no extra line for them and shows
    // only the authority's own message.
    static const std::pair<const char*, const char*> known[] = {
        {"INVALID_SECURITY_USER", "Hibás a technikai felhasználó neve vagy jelszava."},
        {"INVALID_USER_RELATION", "A technikai felhasználó nem ehhez az adószámhoz tartozik."},
        {"INVALID_REQUEST_SIGNATURE", "A kérés aláírása érvénytelen: ellenőrizze az aláírókulcsot."},
        {"INVALID_EXCHANGE_TOKEN", "A csere token érvénytelen: ellenőrizze a cserekulcsot."},
        {"SCHEMA_VIOLATION", "A kérés nem felel meg a NAV sémájának."},
        {"INVALID_REQUEST", "A NAV érvénytelennek találta a kérést."},
        {"OPERATION_FAILED", "A NAV nem tudta végrehajtani a műveletet."},
        {"MAINTENANCE", "A NAV rendszere karbantartás miatt nem elérhető."},
    };
    for (const auto& [c, text] : known)
        if (code == QLatin1String(c))
            return QString::fromUtf8(text);
    return {};
}

} // namespace

// NotSent and Refused are left out: the first never left, and the second carries the authority's
// verdict.
bool NavReply::outcomeUnknown() const { return kind == Kind::NoAnswer || kind == Kind::NotXml; }

QString NavReply::text() const
{
    QString t;
    switch (kind) {
    case Kind::Ok:
        return {};
    // Lines are joined by carriage returns. For example, errorCode INVALID_SECURITY_USER and
    // message M give the refusal sentence ending in "(INVALID_SECURITY_USER).", then the listed
    // text for that code, then M, each on its own line.
    case Kind::Refused: {
        t = QStringLiteral("A NAV elutasította a kérést");
        if (!errorCode.isEmpty())
            t += QStringLiteral(" (%1)").arg(errorCode);
        t += QLatin1Char('.');
        const QString known = codeText(errorCode);
        if (!known.isEmpty())
            t += QLatin1Char('\r') + known;
        if (!message.isEmpty())
            t += QLatin1Char('\r') + message;
        break;
    }
    case Kind::NotXml:
        t = QStringLiteral("A NAV válasza nem értelmezhető (nem XML): ");
        // The body is tested in this order: blank, then an HTML page (a case-insensitive "<html"),
        // then anything else.
        if (body.trimmed().isEmpty())
            t += QStringLiteral("üres válasz");
        else if (body.contains(QLatin1String("<html"), Qt::CaseInsensitive))
            t += QStringLiteral("HTML oldal érkezett");
        else
            t += QStringLiteral("nem a várt XML dokumentum érkezett");
        // A status of 0 means none was received and 200 is the normal one, so only other codes are
        // named; a 503 HTML page ends in "HTML oldal érkezett (HTTP 503).".
        if (httpStatus != 0 && httpStatus != 200)
            t += QStringLiteral(" (HTTP %1)").arg(httpStatus);
        t += QLatin1Char('.');
        break;
    // Both transport kinds show the transport's own error text unchanged, which may be empty.
    case Kind::NoAnswer:
    case Kind::NotSent:
        t = transportError;
        break;
    }
    // Ok has already returned without the prefix; every other kind gets the prefix, even when its
    // text is empty.
    return QStringLiteral("Hibauzenet:") + t;
}

// Plain text search, not XML parsing: it matches only the exact tag <name> with no attributes or
// namespace prefix, and ends at the first closing tag after it.
QString NavClient::elementText(const QString& reply, const QString& name)
{
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const QString close = QStringLiteral("</") + name + QLatin1Char('>');
    const int from = reply.indexOf(open);
    if (from < 0)
        return {};
    // The search for the closing tag starts past the opening tag, so an empty element such as
    // <a></a> yields an empty text.
    const int to = reply.indexOf(close, from + open.size());
    if (to < 0)
        return {};
    // For example, "<message>x &amp;lt; y</message>" gives "x &lt; y": &amp; is replaced last, so
    // an escaped entity is decoded only once.
    QString text = reply.mid(from + open.size(), to - from - open.size());
    // The reply is XML: its text comes with the five entities escaped.
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// The reply is not parsed here, so this is the first <message> in document order, wherever it
// sits.
QString NavClient::firstMessage(const QString& reply) { return elementText(reply, QStringLiteral("message")); }

NavClient::StatusReading NavClient::readStatusReply(const QString& reply)
{
    StatusReading r;
    // A status is found only as the exact text <invoiceStatus>X</invoiceStatus>, with no prefix
    // and no whitespace inside.
    auto has = [&](const char* status) {
        return reply.contains(QStringLiteral("<invoiceStatus>%1</invoiceStatus>").arg(QLatin1String(status)));
    };
    // Tested in this order; a later status found wins, as each test writes the record anew.
    // SAVED: the authority keeps the invoice but has not processed it yet, as received.
    if (has("RECEIVED") || has("SAVED"))
        r.state = QStringLiteral("Befogadva");
    if (has("PROCESSING"))
        r.state = QStringLiteral("Feldolgozás alatt");
    if (has("DONE")) {
        r.state = QStringLiteral("Rendben");
        // A DONE reply with WARN carries the warning text; a plain DONE leaves messageChanges
        // false and message empty.
        if (reply.contains(QStringLiteral("<validationResultCode>WARN</validationResultCode>"))) {
            r.messageChanges = true;
            r.message = firstMessage(reply);
        }
    }
    // ABORTED and ERROR always set messageChanges, even when the reply has no <message> and the
    // text is empty.
    if (has("ABORTED")) {
        r.state = QStringLiteral("Elutasítva");
        r.messageChanges = true;
        r.message = firstMessage(reply);
    }
    if (has("ERROR")) {
        r.state = QStringLiteral("Hiba!");
        r.messageChanges = true;
        r.message = firstMessage(reply);
    }
    return r;
}

NavReply NavClient::read(const HttpTransport::Reply& r, const QString& expectedRoot)
{
    NavReply out;
    out.httpStatus = r.httpStatus;
    // The body is kept as text in every case, so a caller can show or log what came.
    out.body = QString::fromUtf8(r.body);
    // A general transport error ends here without parsing: sent decides between NoAnswer (the
    // outcome is unknown) and NotSent (the request failed before it left).
    if (r.outcome == HttpTransport::Outcome::GeneralError) {
        out.kind = r.sent ? NavReply::Kind::NoAnswer : NavReply::Kind::NotSent;
        out.transportError = r.errorMessage;
        return out;
    }
    QDomDocument doc;
    // An empty body is not parsed. Namespace processing is on, so namespaceURI and localName below
    // are filled.
    const bool parsed = !r.body.isEmpty() && doc.setContent(r.body, true);
    // After a failed parse the root is null, and lookups on a null element return null elements
    // with empty text, so the code below needs no separate guard.
    const QDomElement root = doc.documentElement();
    const bool ours = parsed && root.namespaceURI() == QLatin1String(kApiNs);
    // The authority's error documents and every reply carry a result block.
    const QDomElement result = root.firstChildElement(QStringLiteral("result"));
    auto resultText = [&](const char* name) {
        // A GeneralExceptionResponse root holds funcCode, errorCode and message directly; any
        // other reply holds them in its result child.
        const QDomElement e = (root.localName() == QLatin1String("GeneralExceptionResponse") ? root : result)
                                  .firstChildElement(QString::fromLatin1(name));
        return e.text().trimmed();
    };
    if (ours) {
        out.funcCode = resultText("funcCode");
        out.errorCode = resultText("errorCode");
        out.message = resultText("message");
    }
    // Ok needs all four conditions: the namespace, the expected root, funcCode OK and a transport
    // outcome of Ok. A reply with funcCode OK but another root falls through to NotXml.
    if (ours && root.localName() == expectedRoot && out.funcCode == QLatin1String("OK")
        && r.outcome == HttpTransport::Outcome::Ok) {
        out.kind = NavReply::Kind::Ok;
    } else if (ours && !out.funcCode.isEmpty() && out.funcCode != QLatin1String("OK")) {
        out.kind = NavReply::Kind::Refused;
    } else {
        // Everything else counts as NotXml, which outcomeUnknown treats as unknown: an unparsable
        // body, a foreign namespace, a missing funcCode.
        out.kind = NavReply::Kind::NotXml;
    }
    return out;
}

NavReply NavClient::exchange(const QString& operation, const QByteArray& request, const QString& expectedRoot)
{
    // The live or test URL is chosen from the teszt_uzemmod setting on each call.
    const HttpTransport::Reply r = HttpTransport::post(HttpTransport::operationUrl(settings().teszt_uzemmod, operation), request);
    return read(r, expectedRoot);
}
