/*
 * Runs the diagnostics' reporting operations on the current row of the send-record dataset. Each
 * operation hands the work to NavSession, then copies what that step left into last_ and into the
 * memos_ text boxes. After each step it resets the work folder from the store's key, so later file
 * reads use that invoice's exchange folder. guarded turns an AppError thrown inside a step into
 * the Result's message. Request building logs its id, timestamps and signature lines through
 * takeRequest. postRequest sends the bytes of the file writeRequest last wrote, so buildRequest,
 * writeRequest and postRequest must run in that order.
 */
#include "reporting/TFnavonline_indy.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/platform/ShowErrors.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "reporting/NavCrypto.h"
#include "reporting/NavSend.h"
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

// A file for its text box, line by line; `unreadable` when it cannot be read.
QStringList fileLines(const QString& path, const QStringList& unreadable = {})
{
    QFile f(path);
    // An unopenable file yields the caller's fallback lines, empty by default, so the assigned
    // text box is cleared rather than keeping earlier content.
    if (!f.open(QIODevice::ReadOnly))
        return unreadable;
    QStringList lines;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

// Runs one handler: its own errors and the database's become one message.
template <typename F>
bool guarded(const F& f, const std::function<void(const QString&)>& tell)
{
    // Only AppError is caught: the handler's own return value passes through unchanged, and after
    // a caught error the text goes to tell and the result is false.
    try {
        return f();
    } catch (const AppError& e) {
        tell(platform::errorText(e, platform::DbPrefix::Always));
    }
    return false;
}

// A step's message as the diagnostics give it: none in unattended mode.
QString unlessUnattended(const QString& text) { return settings().automata_mod ? QString() : text; }

} // namespace

// records_ is a Qt child of this object, while session_ is a member that is destroyed before
// QObject deletes its children, so the dataset the session was built on outlives it.
TFnavonline_indy::TFnavonline_indy(QObject* parent)
    : QObject(parent), records_(new db::Dataset(QStringLiteral("nav_online_szamlak"), this))
{
    records_->setOrder({QStringLiteral("id")});
    records_->open();
    session_ = std::make_unique<NavSession>(*records_);
}

TFnavonline_indy::~TFnavonline_indy() = default;

NavCredentials& TFnavonline_indy::credentials() { return session_->builder.credentials; }
const NavCredentials& TFnavonline_indy::credentials() const { return session_->builder.credentials; }

void TFnavonline_indy::useSampleFolder() { setWorkFolder(QStringLiteral("2018-00001/BSZ")); }

void TFnavonline_indy::locateOrAppendRecord(const QString& key)
{
    session_->store.locateOrAppend(key);
    // The refresh comes before locate so that a row the store has just appended is present in the
    // dataset when the current row moves onto it.
    records_->refresh();
    records_->locate(QStringLiteral("szamlaszam"), key);
}

QString TFnavonline_indy::nav_HashSHA512_b(const QString& s) { return NavCrypto::sha512Hex(s.toUtf8()); }

QString TFnavonline_indy::NowStringbe()
{
    const QDateTime t = platform::clock().now();
    // Month and day are zero-padded but the hour is not: nine in the morning gives "9:05:07" after
    // the date and ". ".
    return t.date().toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(". ") + t.time().toString(QStringLiteral("H:mm:ss"));
}

QByteArray TFnavonline_indy::szovegfajl_beolvas(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw NavError(QStringLiteral("A fájl nem olvasható: %1 (%2)").arg(path, f.errorString()));
    return f.readAll();
}

void TFnavonline_indy::setWorkFolder(const QString& key)
{
    session_->setFolder(key);
    last_.workFolder = session_->folder;
}

void TFnavonline_indy::takeRequest(const NavRequest& r)
{
    last_.requestId = r.requestId;
    last_.longTimestamp = r.longTimestamp;
    last_.shortTimestamp = r.shortTimestamp;
    // Each request adds two lines to the run log, and nothing here clears it, so the log grows for
    // the client's whole life.
    memos_.runLog << r.signatureInput << r.signature;
}

QDomDocument TFnavonline_indy::buildRequest(const QString& templateName, const QString& prefixLetters,
                                            const QString& extraSignature)
{
    const NavRequest r = session_->builder.build(templateName, prefixLetters, extraSignature);
    takeRequest(r);
    return r.doc;
}

void TFnavonline_indy::writeRequest(const QDomDocument& doc, const QString& path)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file, and
    // requestFile keeps pointing at the last file written successfully.
    QSaveFile f(path);
    const QByteArray data = doc.toByteArray(2);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw NavError(QStringLiteral("A fájl nem írható: %1 (%2)").arg(path, f.errorString()));
    last_.requestFile = path;
}

HttpTransport::Reply TFnavonline_indy::postRequest(const QString& operation)
{
    // The test or live endpoint follows the settings' test-mode flag; the body is the saved file's
    // bytes, not a fresh serialisation of a document.
    return HttpTransport::post(HttpTransport::operationUrl(settings().teszt_uzemmod, operation),
                               szovegfajl_beolvas(last_.requestFile));
}

// ---- token exchange ----

TFnavonline_indy::Result TFnavonline_indy::exchangeToken()
{
    Result result;
    if (!session_->store.useCurrentRow()) {
        result.message = unlessUnattended(QStringLiteral("Nincs kiválasztott beküldési rekord."));
        return result;
    }
    result.ok = guarded(
        [this, &result] {
            // Cleared first, so an error thrown before the reread leaves this box empty instead of
            // showing an earlier run.
            memos_.tokenExchange.clear();
            const NavSession::TokenStep t = session_->exchangeToken();
            setWorkFolder(session_->store.key());
            takeRequest(t.request);
            last_.requestFile = session_->filePath(QStringLiteral("tokenexchange.xml"));
            readTokenExchangeMemo();
            last_.replyText = t.reply.body;
            if (t.ok) {
                // Both fields hold the encoded token until decryptToken replaces token with the
                // decrypted one.
                last_.encodedToken = last_.token = t.encoded;
                memos_.handshake = QStringList{t.reply.funcCode, t.encoded, t.from, t.to};
                return true;
            }
            // Only a refused reply drops the token and shows the reply's code; other failures keep
            // the previous token and handshake box.
            if (t.reply.kind == NavReply::Kind::Refused) {
                last_.token.clear();
                memos_.handshake = QStringList{t.reply.funcCode};
            }
            result.message = unlessUnattended(t.error);
            return false;
        },
        [&result](const QString& text) { result.message = unlessUnattended(text); });
    return result;
}

void TFnavonline_indy::readTokenExchangeMemo()
{
    memos_.tokenExchange =
        fileLines(session_->filePath(QStringLiteral("tokenexchange.xml")), {QStringLiteral("Hibás a forrás xml")});
}

TFnavonline_indy::Result TFnavonline_indy::decryptToken()
{
    // Works on the last exchanged token with the current credentials and needs no current row;
    // token is overwritten even when decryption fails.
    const NavSession::Decrypted d = NavSession::decryptToken(last_.encodedToken, credentials().exchangeKey);
    last_.decryptedToken = d.token;
    last_.token = d.token;
    if (!d.ok)
        return {false, unlessUnattended(d.error)};
    // The decrypted token is a credential: the run log shows it masked.
    memos_.runLog << last_.encodedToken << NavRequestBuilder::mask(last_.decryptedToken);
    return {true, {}};
}

// ---- invoice data document ----

TFnavonline_indy::Result TFnavonline_indy::buildInvoiceDocument()
{
    const NavSession::DocumentStep d = session_->buildDocument();
    setWorkFolder(session_->store.key());
    // All fields are copied even when the build reports an error, so last() can show a partial
    // result.
    last_.checkResult = d.check;
    last_.storno = d.storno;
    last_.invoiceNumber = d.invoiceNumber;
    last_.base64 = d.base64;
    last_.crc = d.crc;
    return {d.error.isEmpty(), unlessUnattended(d.error)};
}

// ---- submission and transaction status ----

void TFnavonline_indy::readManageInvoiceMemo()
{
    memos_.manageInvoiceReply = fileLines(session_->filePath(QStringLiteral("manageinvoice_reply.xml")));
}

TFnavonline_indy::Result TFnavonline_indy::submitCurrentRecord()
{
    if (!session_->store.useCurrentRow())
        return {false, unlessUnattended(QStringLiteral("Nincs kiválasztott beküldési rekord."))};
    // The reporting's one path: only a closed invoice not yet sent goes, from its fixed document.
    const QString key = session_->store.key();
    // The key has the form number/kind: the sample key "2018-00001/BSZ" splits into "2018-00001"
    // and "BSZ", and the kind takes everything after the first slash.
    const ReportOutcome o =
        NavSend::report(key.section(QLatin1Char('/'), 0, 0), key.section(QLatin1Char('/'), 1), ReportTrigger::Diagnostics);
    setWorkFolder(key);
    readManageInvoiceMemo();
    last_.transactionId = session_->store.text(QStringLiteral("tranzakction_id"));
    // The report's message is passed on unchanged, so unlike the token and document steps it is
    // given in unattended mode too.
    return {o.kind == ReportOutcome::Kind::Accepted || o.kind == ReportOutcome::Kind::Done, o.message};
}

TFnavonline_indy::Result TFnavonline_indy::queryCurrentStatus()
{
    Result result;
    if (!session_->store.useCurrentRow())
        return result;
    // Errors of the status query are told in unattended mode too.
    auto tell = [&result](const QString& text) { result.message = text; };
    result.ok = guarded(
        [this, &tell] {
            const NavSession::StatusStep s = session_->queryStatus();
            setWorkFolder(session_->store.key());
            // With no query made the result is false with no message.
            if (!s.queried)
                return false;
            takeRequest(s.request);
            last_.requestFile = session_->filePath(QStringLiteral("querytransactionstatus.xml"));
            last_.replyText = s.reply.body;
            if (!s.ok) {
                tell(s.error);
                return false;
            }
            memos_.transactionResult = fileLines(session_->filePath(QStringLiteral("querytransactionstatus_reply.xml")));
            readManageInvoiceMemo();
            return true;
        },
        tell);
    return result;
}
