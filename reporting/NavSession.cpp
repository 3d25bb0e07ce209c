/*
 * Runs each exchange with the tax authority for one send record: the token exchange and its
 * decryption, building and validating the invoice data document, the submission, the transaction
 * status query, the invoice check, and the search for the exchange that carried an invoice. Each
 * step first sets the working folder from the store's key, writes its request and the reply there,
 * and records what it learned in the send record through the store and ReportState. Writes that
 * must survive a crash together are committed in one database transaction. The submission is built
 * from the stored document, or from the base64 file buildDocument writes. submit marks the request
 * as sent before it leaves, so an unknown outcome can later be settled with checkInvoice and
 * findSubmission instead of by sending again.
 */
#include "reporting/NavSession.h"
#include "core/settings/Settings.h"
#include "core/db/Dataset.h"
#include "core/platform/Clock.h"
#include "core/platform/WorkDir.h"
#include "reporting/NavCrypto.h"
#include "reporting/SzamlaXml.h"
#include "reporting/XmlCheck.h"
#include "core/db/Database.h"
#include "invoicing/ReportState.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace {

// Folders holding requests, replies and invoice documents are readable, writable and enterable
// only by their owner.
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Creates a single level with mkdir, not mkpath, and sets permissions only on a folder it created
// itself. A failure here is silent; the next writeFile into the folder throws instead.
void makeDir(const QString& path)
{
    QDir d;
    if (!d.exists(path) && d.mkdir(path))
        QFile::setPermissions(path, kOwnerOnly);
}

// Local clock time, not the authority's: a four-digit year, then two-digit month and day, a dot
// and a space, then the hour without a leading zero, such as 9:07:03.
QString nowText()
{
    const QDateTime t = platform::clock().now();
    return t.date().toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(". ") + t.time().toString(QStringLiteral("H:mm:ss"));
}

// A refusal of the request id means an earlier copy of this very request reached the
// authority: what became of that one is not known.
bool repeatedRequestId(const NavReply& r)
{
    // Either sign counts: an error code containing REQUEST_ID or a message containing requestId.
    return r.kind == NavReply::Kind::Refused
        && (r.errorCode.contains(QLatin1String("REQUEST_ID")) || r.message.contains(QLatin1String("requestId")));
}

} // namespace

// Every request id the builder needs is issued by the store together with the operation name, so
// the request log tells which call each id belongs to.
NavSession::NavSession(db::Dataset& records) : store(records), builder(NavCredentials::load())
{
    builder.requestIds = [this](const QString& prefix, const QString& shortTimestamp) {
        return store.newRequestId(prefix, shortTimestamp, operationOf(prefix));
    };
}

QString NavSession::operationOf(const QString& prefix)
{
    // Two prefixes, RA and RD, both map to tokenExchange. A prefix matching none of these is
    // logged by its first two characters, so "XY12" gives "XY".
    static const std::pair<const char*, const char*> operations[] = {
        {"RA", "tokenExchange"},
        {"ID", "manageInvoice"},
        {"SQ", "queryTransactionStatus"},
        {"IC", "queryInvoiceCheck"},
        {"QT", "queryTaxpayer"},
        {"RD", "tokenExchange"},
        {"TL", "queryTransactionList"},
    };
    for (const auto& [letters, operation] : operations)
        if (prefix.startsWith(QLatin1String(letters)))
            return QString::fromLatin1(operation);
    return prefix.left(2);
}

void NavSession::setFolder(const QString& key)
{
    // The key holds the code in its first ten characters, a separator, then the kind in the next
    // ten. The folder joins the code and the first three letters of the kind under xml_most, so
    // each invoice and kind pair keeps its own files.
    kod = key.left(10);
    kind = key.mid(11, 10);
    const QString most = platform::workPath(QStringLiteral("xml_most"));
    makeDir(most);
    folder = most + QLatin1Char('/') + kod + kind.left(3) + QLatin1Char('/');
    makeDir(folder);
}

void NavSession::writeFile(const QString& name, const QByteArray& data) const
{
    const QString path = filePath(name);
    // QSaveFile replaces the target only on commit, so a short write or a failed commit leaves the
    // earlier file whole, and NavError is thrown.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw NavError(QStringLiteral("A fájl nem írható: %1 (%2)").arg(path, f.errorString()));
}

void NavSession::writeScratchFile(const QString& name, const QByteArray& data) const
{
    const QString path = filePath(name);
    QString error;
    if (!XmlCheck::writeDocument(path, data, &error))
        throw NavError(QStringLiteral("A fájl nem írható: %1 (%2)").arg(path, error));
}

QByteArray NavSession::readFile(const QString& name) const
{
    const QString path = filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw NavError(QStringLiteral("A fájl nem olvasható: %1 (%2)").arg(path, f.errorString()));
    return f.readAll();
}

void NavSession::storeReply(const QString& name, const NavReply& reply) const
{
    // The raw body is stored first, so a reply that is not XML is still kept. When it parses, it
    // is rewritten indented by two spaces.
    writeFile(name, (reply.body + QLatin1Char('\n')).toUtf8());
    QDomDocument doc;
    if (doc.setContent(reply.body.toUtf8()))
        writeFile(name, doc.toByteArray(2));
}

// ---- token exchange ----

NavSession::TokenStep NavSession::exchangeToken()
{
    TokenStep t;
    setFolder(store.key());
    t.request = builder.tokenExchange();
    // The timestamp and request id are stored before the exchange, so they are recorded even if
    // the call fails.
    store.write({{"timestamp", t.request.longTimestamp}, {"requestid", t.request.requestId}});
    writeFile(QStringLiteral("tokenexchange.xml"), t.request.bytes());
    t.reply = NavClient::exchange(QStringLiteral("tokenExchange"), t.request.bytes(), QStringLiteral("TokenExchangeResponse"));
    if (!t.reply.body.isEmpty())
        storeReply(QStringLiteral("handshake.xml"), t.reply);
    if (t.reply.ok()) {
        t.ok = true;
        t.encoded = NavClient::elementText(t.reply.body, QStringLiteral("encodedExchangeToken"));
        t.from = NavClient::elementText(t.reply.body, QStringLiteral("tokenValidityFrom"));
        t.to = NavClient::elementText(t.reply.body, QStringLiteral("tokenValidityTo"));
        // An absent or unreadable timestamp gives an invalid QDateTime. submit then records the
        // send without an authority time.
        t.serverTime =
            QDateTime::fromString(NavClient::elementText(t.reply.body, QStringLiteral("timestamp")), Qt::ISODateWithMs);
        store.write({{"live_connect_start", t.from},
                     {"live_connect_end", t.to},
                     {"tokenexchange", t.encoded},
                     {"requestid", t.request.requestId}});
        return t;
    }
    // Only a refusal clears the stored token and its validity. A call that was not sent, or has an
    // unknown outcome, leaves the earlier values as they were.
    if (t.reply.kind == NavReply::Kind::Refused)
        store.write({{"live_connect_start", QString()}, {"live_connect_end", QString()}, {"tokenexchange", QString()}});
    t.error = t.reply.text();
    return t;
}

NavSession::Decrypted NavSession::decryptToken(const QString& encoded, const QString& exchangeKey)
{
    Decrypted d;
    const QByteArray key = exchangeKey.toUtf8();
    // Malformed base64 gives no data and is reported the same way as a failed decryption.
    const auto data = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    std::optional<QByteArray> token;
    if (data)
        token = NavCrypto::decryptToken(*data, key);
    if (!token) {
        // The length check counts UTF-8 bytes, so a key of sixteen non-ASCII characters is still
        // reported as the wrong length.
        d.error = key.size() != 16 ? QStringLiteral("A cserekulcs hossza nem 16 karakter, a csere token nem fejthető vissza.")
                                   : QStringLiteral("A NAV csere tokenje hibás vagy túl rövid, nem fejthető vissza.");
        return d;
    }
    // The authority's token is printable ASCII; anything else was decrypted with a wrong key.
    for (const char c : *token) {
        // The accepted range 0x21 to 0x7e leaves out space and every control byte.
        if (c < 0x21 || c > 0x7e) {
            d.error = QStringLiteral("A NAV csere tokenje nem fejthető vissza ezzel a cserekulccsal: "
                                     "ellenőrizze a technikai felhasználó cserekulcsát.");
            return d;
        }
    }
    d.ok = true;
    d.token = QString::fromLatin1(*token);
    return d;
}

// ---- invoice data document ----

NavSession::DocumentStep NavSession::buildDocument()
{
    DocumentStep d;
    setFolder(store.key());
    const SzamlaXml::Result doc = SzamlaXml::build(kod, kind);
    if (!doc.found) {
        // Nothing to report from: the record must not look valid.
        d.check = d.error = QStringLiteral("A számla nem található: %1").arg(kod);
        // The validity field is written even though none of the totals are.
        store.write({{"szamla_valid", QStringLiteral("Hibás!")}});
        return d;
    }
    d.found = true;
    d.storno = doc.storno;
    d.invoiceNumber = doc.invoiceNumber;
    writeScratchFile(QStringLiteral("szamla.xml"), doc.document);
    // Only the exact text "OK" from the validator marks the document valid; any other text is its
    // error report.
    d.check = XmlCheck::ValidXML(filePath(QStringLiteral("szamla.xml")),
                                 platform::workPath(QStringLiteral("xml_most/invoicedata.xsd")));
    d.valid = d.check == QLatin1String("OK");
    // The user reads which data are wrong; the validator's own report stays in the record.
    if (!d.valid)
        d.error = XmlCheck::explain(d.check, doc.document);
    // The error field is cleared when the document is valid, so an earlier failure does not linger
    // in the record.
    store.write({{"avkod", doc.avkod},
                 {"avnev", doc.avnev},
                 {"mindosszesen_ft", doc.mindosszesen_ft},
                 {"afa_ertek_ft", doc.afa_ertek_ft},
                 {"szamla_valid", d.valid ? QStringLiteral("Valid") : QStringLiteral("Hibás!")},
                 {"szamla_value_hibanev", d.valid ? QString() : d.check}});

    // The CRC is taken over exactly the bytes written to the file, trailing CRLF included, so the
    // file and the stored CRC always match.
    d.base64 = QString::fromLatin1(doc.document.toBase64()) + QStringLiteral("\r\n");
    const QByteArray bytes = d.base64.toLatin1();
    writeFile(QStringLiteral("szamla_base64_encode.txt"), bytes);
    d.crc = NavCrypto::crc32Text(bytes);
    store.write({{"crcszam", d.crc}});
    return d;
}

// ---- submission ----

NavSession::SubmitStep NavSession::prepareSubmission(const QString& letter, const QString& token)
{
    SubmitStep s;
    setFolder(store.key());
    QString base64 = store.text(QStringLiteral("dokumentum"));
    // With no stored document, only the first line of the file is used, with CR removed:
    // "QUJD\r\n" gives "QUJD".
    if (base64.isEmpty()) {
        const QByteArray encoded = readFile(QStringLiteral("szamla_base64_encode.txt"));
        const int end = encoded.indexOf('\n');
        base64 = QString::fromLatin1(end < 0 ? encoded : encoded.left(end)).remove(QLatin1Char('\r'));
    }
    s.request = builder.manageInvoice(letter, base64, token);
    writeFile(QStringLiteral("manageinvoice.xml"), s.request.bytes());
    return s;
}

NavSession::SubmitStep NavSession::submit(SubmitStep s, const QString& invoiceNumber, const QDateTime& serverTime)
{
    // Written before the request leaves: a crash from here on leaves the outcome unknown.
    {
        // Marking the request and setting the sent state commit together, so neither can be seen
        // without the other.
        db::Transaction tx;
        store.markRequest(s.request.requestId, QString::fromUtf8(SendRecordStore::kSent), invoiceNumber);
        // Only the authority's time is a send time: our clock may be hours off. Without it the
        // outcome is settled from the request log, across any skew.
        ReportState::setSent(store.key(),
                             serverTime.isValid() ? NavRequestBuilder::utcTimestamp(serverTime) : QString(),
                             builder.credentials.login);
        tx.commit();
    }
    // From here the outcome is settled: unknown unless the reply proves acceptance, proves the
    // request never left, or is a refusal that is not a repeated request id.
    s.reply = NavClient::exchange(QStringLiteral("manageInvoice"), s.request.bytes(), QStringLiteral("ManageInvoiceResponse"));
    if (!s.reply.body.isEmpty())
        storeReply(QStringLiteral("manageinvoice_reply.xml"), s.reply);
    const char* outcome = SendRecordStore::kUnknown;
    if (s.reply.ok()) {
        s.transactionId = NavClient::elementText(s.reply.body, QStringLiteral("transactionId"));
        // An OK reply without a transaction id stays unknown. Its error text set here is kept,
        // because the later overwrite only happens for replies that are not OK.
        if (!s.transactionId.isEmpty()) {
            // Committed at once: after a crash the invoice must not be submitted a second time.
            db::Transaction tx;
            store.write({{"tranzakction_id", s.transactionId}, {"bekuldes_kezdete", nowText()}});
            store.markRequest(s.request.requestId, QString::fromUtf8(SendRecordStore::kAccepted));
            ReportState::setAccepted(store.key());
            tx.commit();
            s.accepted = true;
            outcome = SendRecordStore::kAccepted;
        } else {
            s.error = QStringLiteral("Hibauzenet:A NAV válaszából hiányzik a tranzakció azonosítója.");
        }
    } else if (s.reply.kind == NavReply::Kind::NotSent) {
        outcome = SendRecordStore::kNotSent;
    } else if (s.reply.kind == NavReply::Kind::Refused && !repeatedRequestId(s.reply)) {
        outcome = SendRecordStore::kRefused;
    }
    s.unknown = outcome == SendRecordStore::kUnknown;
    // The final outcome is recorded even for acceptance, which was already marked inside the
    // transaction above.
    store.markRequest(s.request.requestId, QString::fromUtf8(outcome));
    if (!s.reply.ok())
        s.error = s.reply.text();
    return s;
}

// ---- transaction status ----

NavSession::StatusStep NavSession::queryStatus()
{
    StatusStep s;
    setFolder(store.key());
    const QString id = store.text(QStringLiteral("tranzakction_id"));
    // With no transaction id nothing is sent, and queried stays false.
    if (id.isEmpty())
        return s;
    s.queried = true;
    s.request = builder.transactionStatus(id);
    writeFile(QStringLiteral("querytransactionstatus.xml"), s.request.bytes());
    s.reply = NavClient::exchange(
        QStringLiteral("queryTransactionStatus"), s.request.bytes(), QStringLiteral("QueryTransactionStatusResponse"));
    if (!s.reply.ok()) {
        // The state stays as it was.
        s.error = s.reply.text();
        return s;
    }
    s.ok = true;
    storeReply(QStringLiteral("querytransactionstatus_reply.xml"), s.reply);
    // The result time is written only when the authority answered OK, and it uses the local clock.
    store.write({{"last_result_time", nowText()}});
    s.reading = NavClient::readStatusReply(s.reply.body);
    if (!s.reading.state.isEmpty()) {
        db::Transaction tx;
        // The stored message is replaced only when the reading says it changed; otherwise the
        // earlier message is kept.
        if (s.reading.messageChanges)
            store.write({{"result_kod", s.reading.state}, {"result_message", s.reading.message}});
        else
            store.write({{"result_kod", s.reading.state}});
        // Only an answer about the exchange being followed settles the invoice.
        const ReportState::State now = ReportState::ofKey(store.key());
        // A done or rejected invoice is left alone, so a late status cannot reopen or re-settle
        // it.
        if (now == ReportState::State::Accepted || now == ReportState::State::Sent) {
            // "Rendben" finishes the report, and "Elutasítva" or "Hiba!" reject it. Any other
            // state leaves ReportState unchanged, so the query can be repeated later.
            if (s.reading.state == QLatin1String("Rendben"))
                ReportState::setDone(store.key());
            else if (s.reading.state == QStringLiteral("Elutasítva") || s.reading.state == QLatin1String("Hiba!"))
                ReportState::setRejected(store.key(), s.reading.state);
        }
        tx.commit();
    }
    return s;
}

// ---- does the authority hold the invoice? ----

NavSession::CheckStep NavSession::checkInvoice(const QString& invoiceNumber)
{
    CheckStep c;
    setFolder(store.key());
    const NavRequest r = builder.invoiceCheck(invoiceNumber);
    writeFile(QStringLiteral("queryinvoicecheck.xml"), r.bytes());
    c.reply = NavClient::exchange(QStringLiteral("queryInvoiceCheck"), r.bytes(), QStringLiteral("QueryInvoiceCheckResponse"));
    if (!c.reply.body.isEmpty())
        storeReply(QStringLiteral("queryinvoicecheck_reply.xml"), c.reply);
    if (!c.reply.ok()) {
        c.error = c.reply.text();
        return c;
    }
    c.ok = true;
    // Only the trimmed text "true" counts as held. A missing element or any other value reads as
    // not held.
    c.held = NavClient::elementText(c.reply.body, QStringLiteral("invoiceCheckResult")).trimmed() == QLatin1String("true");
    c.serverTime = QDateTime::fromString(NavClient::elementText(c.reply.body, QStringLiteral("timestamp")), Qt::ISODateWithMs);
    if (c.held) {
        // The authority holds it as a valid invoice: reported, never to be sent again.
        db::Transaction tx;
        // Resolving the submissions, writing the result and marking the report done commit
        // together, so a crash cannot leave the report done with its submissions still open.
        store.resolveSubmissions(store.key(), true);
        store.write({{"result_kod", QStringLiteral("Rendben")}, {"result_message", QString()}, {"last_result_time", nowText()}});
        ReportState::setDone(store.key());
        tx.commit();
    }
    return c;
}

// ---- which exchange carried the invoice? ----

namespace {

// The elements of a local name (any prefix), each with the texts of its direct children by
// local name. The authority's replies may carry their elements with or without a prefix.
QList<QHash<QString, QString>> elementsNamed(const QString& xml, const QString& localName)
{
    QList<QHash<QString, QString>> out;
    QXmlStreamReader r(xml);
    // depth counts open elements, and inside holds the depth of the matched element, or -1 outside
    // one. A same-named element nested inside a match is not taken as a new match.
    int depth = 0, inside = -1;
    QString child;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            // name() is the local name, so a prefixed and an unprefixed element match alike.
            if (inside < 0 && r.name() == localName) {
                inside = depth;
                out.append(QHash<QString, QString>());
            } else if (inside >= 0 && depth == inside + 1) {
                child = r.name().toString();
            }
        } else if (r.isCharacters() && inside >= 0 && depth == inside + 1 && !child.isEmpty()) {
            // Text arriving in several pieces is joined. Text of grandchildren is skipped, because
            // its depth is deeper than a direct child's.
            out.last()[child] += r.text().toString();
        } else if (r.isEndElement()) {
            // The depth is compared before it is decreased, so it still equals the depth at which
            // the element opened.
            if (depth == inside)
                inside = -1;
            else if (inside >= 0 && depth == inside + 1)
                child.clear();
            --depth;
        }
    }
    return out;
}

// The text of the first element of a local name; empty when there is none.
QString firstText(const QString& xml, const QString& localName)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == localName)
            return r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    }
    return {};
}

} // namespace

NavSession::FindStep NavSession::findSubmission(const QString& invoiceNumber, const QDateTime& fromUtc, const QDateTime& toUtc,
                                                const QString& sender)
{
    FindStep f;
    setFolder(store.key());
    QStringList ours;
    QDateTime serverNow;
    // The page count comes from each reply's availablePage, read at least as 1, and reading is
    // capped at kMaxListPages. With availablePage 3, pages 1 to 3 are read.
    int pages = 1;
    for (int page = 1; page <= pages && page <= kMaxListPages; ++page) {
        const NavRequest r = builder.transactionList(fromUtc, toUtc, page);
        // Each page overwrites the same request and reply files, so only the last page read stays
        // on disk.
        writeFile(QStringLiteral("querytransactionlist.xml"), r.bytes());
        const NavReply reply = NavClient::exchange(
            QStringLiteral("queryTransactionList"), r.bytes(), QStringLiteral("QueryTransactionListResponse"));
        if (!reply.body.isEmpty())
            storeReply(QStringLiteral("querytransactionlist_reply.xml"), reply);
        if (!reply.ok()) {
            f.error = reply.text();
            return f;
        }
        if (page == 1)
            serverNow = QDateTime::fromString(firstText(reply.body, QStringLiteral("timestamp")), Qt::ISODateWithMs);
        pages = qMax(1, firstText(reply.body, QStringLiteral("availablePage")).toInt());
        // Only the login that sent it can have made its exchange, whoever is logged in now.
        for (const auto& t : elementsNamed(reply.body, QStringLiteral("transaction")))
            if (sender.isEmpty() || t.value(QStringLiteral("insCusUser")).trimmed().compare(sender, Qt::CaseInsensitive) == 0)
                ours << t.value(QStringLiteral("transactionId")).trimmed();
    }
    // Each candidate costs one status query, so transactions already tied to another of our
    // records are skipped first.
    for (const QString& id : ours) {
        // An exchange another of our invoices is known to have made carries that invoice.
        if (db::Database::instance()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM nav_online_szamlak WHERE tranzakction_id = ? AND id <> ?"),
                        {id, store.text(QStringLiteral("id"))})
                .toInt())
            continue;
        const NavRequest r = builder.transactionStatus(id, true);
        const NavReply reply = NavClient::exchange(
            QStringLiteral("queryTransactionStatus"), r.bytes(), QStringLiteral("QueryTransactionStatusResponse"));
        // Any failed status query ends the whole search with ok false, even if other candidates
        // are left.
        if (!reply.ok()) {
            f.error = reply.text();
            return f;
        }
        for (const auto& result : elementsNamed(reply.body, QStringLiteral("processingResult"))) {
            // The original request is decoded from base64, and its first invoiceNumber must equal
            // the searched number exactly. On a match the still-encoded text is returned as the
            // document.
            const QByteArray original =
                QByteArray::fromBase64(result.value(QStringLiteral("originalRequest")).trimmed().toLatin1());
            if (!original.isEmpty() && firstText(QString::fromUtf8(original), QStringLiteral("invoiceNumber")) == invoiceNumber) {
                f.ok = true;
                f.transactionId = id;
                f.document = result.value(QStringLiteral("originalRequest")).trimmed();
                return f;
            }
        }
    }
    f.ok = true;
    // No match is a proof of absence only when covered is true: the authority's time on the first
    // page was at or after toUtc, and no more than kMaxListPages pages were listed. So a list of 2
    // pages read when the server time was already past toUtc covers the window.
    f.covered = serverNow.isValid() && serverNow >= toUtc && pages <= kMaxListPages;
    return f;
}
