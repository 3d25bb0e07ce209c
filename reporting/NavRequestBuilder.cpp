/*
 * Loads the technical user from the database and fills the authority's request templates. build
 * checks the software id and takes one clock reading for both timestamps. It then picks and signs
 * the request id, loads the template and fills the header, user and software blocks by position.
 * Each operation method calls build, then fills its own positions from the root's fourth element
 * on. Positions count element children only, so the templates' element order is what the code
 * relies on. setText ignores null elements, so a missing position is skipped silently.
 */
#include "reporting/NavRequestBuilder.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/platform/Clock.h"
#include "core/platform/WorkDir.h"
#include "reporting/NavCrypto.h"
#include "reporting/SzamlaXml.h"
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <utility>

NavCredentials NavCredentials::load()
{
    NavCredentials c;
    c.softwareId = settings().nav_szoftver_azonosito;
    QSqlQuery q = db::Database::instance().exec(
        QStringLiteral("SELECT techn_user_name, techn_user_password, techn_user_changekey, techn_user_signkey "
                       "FROM nav_tech_user ORDER BY id DESC LIMIT 1"));
    // When there is no row, every field except softwareId stays empty.
    if (db::nextRow(q)) {
        c.login = q.value(0).toString();
        const QString stored = q.value(1).toString();
        // The password is kept as its hash; a row from an older program may still hold it in clear.
        c.passwordHash = NavCrypto::isSha512Hex(stored) ? stored : NavCrypto::sha512Hex(stored.toUtf8());
        c.exchangeKey = q.value(2).toString();
        c.signKey = q.value(3).toString();
    }
    return c;
}

NavRequestBuilder::NavRequestBuilder(NavCredentials c) : credentials(std::move(c)) {}

QDomElement NavRequestBuilder::child(const QDomNode& n, int index)
{
    int i = 0;
    // Index 0 is the first element child; text, comment and whitespace nodes are skipped, and an
    // index past the end gives a null element.
    for (QDomElement e = n.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (i++ == index)
            return e;
    return {};
}

void NavRequestBuilder::setText(QDomDocument& doc, QDomElement e, const QString& text)
{
    if (e.isNull())
        return;
    // All children are removed, nested elements included, before the text goes in.
    while (e.hasChildNodes())
        e.removeChild(e.firstChild());
    // Characters XML cannot hold would make the request unreadable.
    e.appendChild(doc.createTextNode(SzamlaXml::stripForbidden(text)));
}

QString NavRequestBuilder::longTimestamp(const QDateTime& local)
{
    // The milliseconds are written as a literal .000, so 08:05:03.750 UTC becomes 08:05:03.000Z.
    return local.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'.000Z'"));
}

QString NavRequestBuilder::shortTimestamp(const QDateTime& local)
{
    // build passes the same reading here and to longTimestamp, so the signed timestamp matches the
    // one in the header.
    return local.toUTC().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString NavRequestBuilder::requestIdPrefix(const QString& letters)
{
    QString digits;
    // Non-digits are skipped and at most six digits are kept; fewer are padded with zeros on the
    // right. Letters RA and 12345-6 give RA123456, and an empty tax number gives RA000000.
    for (QChar c : settings().nav_fejleszto_adoszam)
        if (c.isDigit() && digits.size() < 6)
            digits += c;
    return letters + digits.leftJustified(6, QLatin1Char('0'));
}

QString NavRequestBuilder::mask(const QString& secret)
{
    // Keeps the secret's length, so the log shows whether a key was set but not its value.
    return secret.isEmpty() ? QString() : QString(secret.size(), QLatin1Char('*'));
}

QString NavRequestBuilder::operationCode(const QString& letter)
{
    if (letter == QLatin1String("C"))
        return QStringLiteral("CREATE");
    if (letter == QLatin1String("M"))
        return QStringLiteral("MODIFY");
    if (letter == QLatin1String("S"))
        return QStringLiteral("STORNO");
    if (letter == QLatin1String("A"))
        return QStringLiteral("ANNUL");
    // Any other letter gives an empty operation code.
    return {};
}

QString NavRequestBuilder::invoiceHashFor(const QString& letter, const QString& base64)
{
    // Only CREATE and STORNO add an invoice hash; for M and A the extra is empty, and the
    // signature covers the common fields only.
    if (letter != QLatin1String("C") && letter != QLatin1String("S"))
        return {};
    return NavCrypto::invoiceHash(operationCode(letter), base64);
}

NavRequest NavRequestBuilder::build(const QString& templateName, const QString& prefixLetters,
                                    const QString& extraSignature) const
{
    // Without the deployment's software identity the authority refuses every request with
    // a schema error the user cannot act on; say what is missing instead.
    static const QRegularExpression softwareIdRx(QStringLiteral("^[0-9A-Z-]{18}$"));
    // Checked on every build: exactly 18 digits, upper-case letters or hyphens. The NavError is
    // thrown before any request id is taken.
    if (!softwareIdRx.match(settings().nav_szoftver_azonosito).hasMatch())
        throw NavError(QStringLiteral("A számlázóprogram azonosítója hiányzik vagy hibás a \"szoftver.ini\" fájlban "
                                      "(18 karakter: számjegyek, nagybetűk és kötőjel)."));
    NavRequest r;
    // One clock reading feeds both timestamps, so they cannot fall in different seconds.
    const QDateTime now = platform::clock().now();
    r.longTimestamp = longTimestamp(now);
    r.shortTimestamp = shortTimestamp(now);
    const QString prefix = requestIdPrefix(prefixLetters);
    // A reserved id is used once and cleared at once, even if loading the template below then
    // fails.
    if (!reservedRequestId.isEmpty())
        r.requestId = std::exchange(reservedRequestId, QString());
    else
        r.requestId = requestIds ? requestIds(prefix, r.shortTimestamp) : prefix + r.shortTimestamp.mid(7, 7);
    r.signature = NavCrypto::requestSignature(r.requestId, r.shortTimestamp, credentials.signKey, extraSignature);
    // The signature key itself never reaches the run log.
    r.signatureInput = r.requestId + r.shortTimestamp + mask(credentials.signKey) + extraSignature;

    const QString path = platform::workPath(QStringLiteral("xml_minta/") + templateName);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw NavError(QStringLiteral("A kérés mintája nem olvasható: %1").arg(path));
    QString err;
    int line = 0;
    // This parse is not namespace-aware; line reports where parsing stopped.
    if (!r.doc.setContent(&f, &err, &line))
        throw NavError(QStringLiteral("A kérés mintája hibás: %1 (%2. sor: %3)").arg(path).arg(line).arg(err));

    const AppSettings& s = settings();
    QDomDocument& doc = r.doc;
    const QDomElement root = doc.documentElement();
    // The root's first three element children must be header, user and software, in that order.
    const QDomElement header = child(root, 0), user = child(root, 1), software = child(root, 2);
    setText(doc, child(header, 0), r.requestId);
    setText(doc, child(header, 1), r.longTimestamp);
    // Positions 2 and 3 of the header get fixed version texts in every request.
    setText(doc, child(header, 2), QStringLiteral("2.0"));
    setText(doc, child(header, 3), QStringLiteral("1.0"));
    setText(doc, child(user, 0), credentials.login);
    setText(doc, child(user, 1), credentials.passwordHash);
    // Only the first eight characters of the tax number go in.
    setText(doc, child(user, 2), s.adoszam.left(8));
    setText(doc, child(user, 3), r.signature);
    setText(doc, child(software, 0), credentials.softwareId);
    setText(doc, child(software, 1), s.nav_szoftver_nev);
    setText(doc, child(software, 2), QStringLiteral("LOCAL_SOFTWARE"));
    setText(doc, child(software, 3), s.nav_szoftver_verzio);
    setText(doc, child(software, 4), s.nav_fejleszto_nev);
    setText(doc, child(software, 5), s.nav_fejleszto_kapcsolat);
    setText(doc, child(software, 6), QStringLiteral("HU"));
    setText(doc, child(software, 7), s.nav_fejleszto_adoszam);
    return r;
}

NavRequest NavRequestBuilder::tokenExchange() const { return build(QStringLiteral("tokenexchange.xml"), QStringLiteral("RA")); }

NavRequest NavRequestBuilder::manageInvoice(const QString& letter, const QString& base64, const QString& token) const
{
    NavRequest r = build(QStringLiteral("manageinvoice.xml"), QStringLiteral("ID"), invoiceHashFor(letter, base64));
    QDomDocument& doc = r.doc;
    const QDomElement root = doc.documentElement();
    // The root's fourth element takes the token and its fifth holds the operation list.
    setText(doc, child(root, 3), token);
    QDomElement ops = child(root, 4);
    // The list's first position is set to false, and its single operation gets index 1.
    setText(doc, child(ops, 0), QStringLiteral("false"));
    const QDomElement op = child(ops, 1);
    setText(doc, child(op, 0), QStringLiteral("1"));
    setText(doc, child(op, 1), operationCode(letter));
    setText(doc, child(op, 2), base64);
    if (!op.isNull())
        ops.appendChild(op); // moves it to the end; already there in our template
    return r;
}

NavRequest NavRequestBuilder::transactionStatus(const QString& transactionId, bool returnOriginal) const
{
    NavRequest r = build(QStringLiteral("querytransactionstatus.xml"), QStringLiteral("SQ"));
    // The fourth root element takes the transaction id, the fifth the true or false flag.
    setText(r.doc, child(r.doc.documentElement(), 3), transactionId);
    setText(r.doc, child(r.doc.documentElement(), 4), returnOriginal ? QStringLiteral("true") : QStringLiteral("false"));
    return r;
}

QString NavRequestBuilder::utcTimestamp(const QDateTime& utc)
{
    // Unlike longTimestamp, this keeps the real milliseconds.
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

NavRequest NavRequestBuilder::transactionList(const QDateTime& fromUtc, const QDateTime& toUtc, int page) const
{
    NavRequest r = build(QStringLiteral("querytransactionlist.xml"), QStringLiteral("TL"));
    const QDomElement root = r.doc.documentElement();
    // The page number goes in as decimal text; its range is not checked here.
    setText(r.doc, child(root, 3), QString::number(page));
    const QDomElement ins = child(root, 4);
    setText(r.doc, child(ins, 0), utcTimestamp(fromUtc));
    setText(r.doc, child(ins, 1), utcTimestamp(toUtc));
    return r;
}

NavRequest NavRequestBuilder::invoiceCheck(const QString& invoiceNumber) const
{
    NavRequest r = build(QStringLiteral("queryinvoicecheck.xml"), QStringLiteral("IC"));
    const QDomElement query = child(r.doc.documentElement(), 3);
    setText(r.doc, child(query, 0), invoiceNumber);
    setText(r.doc, child(query, 1), QStringLiteral("OUTBOUND"));
    return r;
}
