/*
 * Keeps the technical user that requests are signed with in the nav_tech_user table. load reads
 * the newest row, check validates entered values against it, save replaces the table with one row,
 * and missingSetupText says what still blocks closing an invoice. Only a SHA-512 hex hash of the
 * password is stored. An empty entered password keeps the stored hash while the login is
 * unchanged. exchange and testConnection post requests through a diagnostics client;
 * testConnection signs with the entered values and passes only when the returned token decrypts to
 * printable text.
 */
#include "reporting/TechUser.h"
#include "reporting/NavClient.h"
#include "core/db/Database.h"
#include "core/platform/ShowErrors.h"
#include "core/platform/WorkDir.h"
#include "core/settings/Settings.h"
#include "reporting/HttpTransport.h"
#include "reporting/NavCrypto.h"
#include "reporting/TFnavonline_indy.h"
#include <QDir>
#include <QDomDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlQuery>

namespace techuser {

namespace {
constexpr int kMaxLength = 45;
constexpr int kExchangeKeyLength = 16;
} // namespace

Stored load()
{
    Stored s;
    QSqlQuery q = db::Database::instance().exec(
        QStringLiteral("SELECT techn_user_name, techn_user_password, techn_user_changekey, techn_user_signkey "
                       "FROM nav_tech_user ORDER BY id DESC LIMIT 1"));
    // With no row, present stays false and all texts are empty, so isComplete fails.
    if (!db::nextRow(q))
        return s;
    s.present = true;
    s.login = q.value(0).toString();
    const QString password = q.value(1).toString();
    // A row written by an older program may hold the password in clear.
    s.passwordHash = password.isEmpty() || NavCrypto::isSha512Hex(password) ? password : NavCrypto::sha512Hex(password.toUtf8());
    s.exchangeKey = q.value(2).toString();
    s.signKey = q.value(3).toString();
    return s;
}

bool isComplete(const Stored& s)
{
    return s.present && !s.login.trimmed().isEmpty() && !s.passwordHash.isEmpty() && !s.exchangeKey.isEmpty()
        && !s.signKey.isEmpty();
}

bool keepsStoredPassword(const Entered& e, const Stored& stored)
{
    // The entered login is trimmed before comparing, so " user" still keeps the hash stored for
    // "user".
    return e.password.isEmpty() && !stored.passwordHash.isEmpty() && e.login.trimmed() == stored.login;
}

// Rules run in this order and the first failing one gives the message; an empty string means the
// entries may be saved.
QString check(const Entered& e, const Stored& stored)
{
    if (e.login.trimmed().isEmpty())
        return QStringLiteral("A technikai felhasználó neve nincs megadva.");
    if (e.login.trimmed().size() > kMaxLength)
        return QStringLiteral("A technikai felhasználó neve legfeljebb %1 karakter lehet.").arg(kMaxLength);
    // The message tells apart no stored password at all and a changed login, which voids the
    // stored hash.
    if (e.password.isEmpty() && !keepsStoredPassword(e, stored))
        return stored.passwordHash.isEmpty()
            ? QStringLiteral("A technikai felhasználó jelszava nincs megadva.")
            : QStringLiteral("A technikai felhasználó neve megváltozott: adja meg az új felhasználó jelszavát is.");
    if (e.password.size() > kMaxLength)
        return QStringLiteral("A technikai felhasználó jelszava legfeljebb %1 karakter lehet.").arg(kMaxLength);
    // Measured after trimming: a 15-character key gives the text with 16 and "(most 15)".
    if (e.exchangeKey.trimmed().size() != kExchangeKeyLength)
        return QStringLiteral("Az XML cserekulcs pontosan %1 karakter (most %2).")
            .arg(kExchangeKeyLength)
            .arg(e.exchangeKey.trimmed().size());
    if (e.signKey.trimmed().isEmpty())
        return QStringLiteral("Az XML aláíró kulcs nincs megadva.");
    if (e.signKey.trimmed().size() > kMaxLength)
        return QStringLiteral("Az XML aláíró kulcs legfeljebb %1 karakter lehet.").arg(kMaxLength);
    // The range 0x21–0x7E excludes blanks and accented letters, and is checked on the trimmed
    // keys, so a blank inside a key is refused; the password is not held to it.
    static const QRegularExpression printable(QStringLiteral("^[\\x21-\\x7E]*$"));
    if (!printable.match(e.exchangeKey.trimmed()).hasMatch() || !printable.match(e.signKey.trimmed()).hasMatch())
        return QStringLiteral("A kulcsokban csak ékezet és szóköz nélküli betű, számjegy és jel állhat.");
    return {};
}

QString passwordHash(const Entered& e, const Stored& stored)
{
    if (!e.password.isEmpty())
        return NavCrypto::sha512Hex(e.password.toUtf8());
    // Empty when no password was entered and the stored hash cannot be kept.
    return keepsStoredPassword(e, stored) ? stored.passwordHash : QString();
}

void save(const Entered& e)
{
    // Loaded before the delete, since a kept hash must come from the row about to be removed; save
    // does not run check itself.
    const Stored before = load();
    const QString hash = passwordHash(e, before);
    db::Database& d = db::Database::instance();
    db::Transaction t;
    d.exec(QStringLiteral("DELETE FROM nav_tech_user"));
    d.exec(QStringLiteral("INSERT INTO nav_tech_user (techn_user_name, techn_user_password, techn_user_changekey, "
                          "techn_user_signkey) VALUES (?, ?, ?, ?)"),
           {e.login.trimmed(), hash, e.exchangeKey.trimmed(), e.signKey.trimmed()});
    // Committed only after both statements, so the table ends with the single new row.
    t.commit();
}

QString missingSetupText()
{
    // Exactly 18 characters of digits, capital letters and hyphens; the software id is checked
    // before the technical user.
    static const QRegularExpression softwareIdRx(QStringLiteral("^[0-9A-Z-]{18}$"));
    if (!softwareIdRx.match(settings().nav_szoftver_azonosito).hasMatch())
        return QStringLiteral("A számla nem zárható le, mert az online számla beküldéséhez szükséges \"szoftver.ini\" "
                              "fájl hiányzik a munkakönyvtárból, vagy nem nevezi meg a számlázóprogram azonosítóját "
                              "(18 karakter: számjegyek, nagybetűk és kötőjel).");
    if (!isComplete(load()))
        return QStringLiteral("A számla nem zárható le, mert nincs megadva a NAV online számla technikai felhasználója. "
                              "Adja meg a főablak \"Online teszt\" gombjával nyíló ablakban, mentse, majd zárja le "
                              "újra a számlát.");
    return {};
}

} // namespace techuser

// ---- exchanges with the authority ----

namespace techuser {

namespace {

// Text of the first element of that local name, in document order.
QString firstText(const QDomDocument& doc, const char* localName)
{
    const QString name = QString::fromLatin1(localName);
    QDomElement e = doc.documentElement();
    while (!e.isNull()) {
        // Without namespace processing localName() is empty, so the part of the tag name after the
        // last colon is compared instead.
        if (e.localName() == name || (e.localName().isEmpty() && e.tagName().section(QLatin1Char(':'), -1) == name))
            return e.text().trimmed();
        QDomElement next = e.firstChildElement();
        // Climbs until some ancestor has a next sibling; above the document element the parent is
        // not an element, so the walk ends with null.
        for (QDomElement up = e; next.isNull() && !up.isNull(); up = up.parentNode().toElement())
            next = up.nextSiblingElement();
        e = next;
    }
    // A missing element and an empty one both give an empty string.
    return {};
}

void writeFile(const QString& path, const QByteArray& data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw NavError(QStringLiteral("A fájl nem írható: %1 (%2)").arg(path, f.errorString()));
}

} // namespace

Answer exchange(TFnavonline_indy& client, const QString& operation, const QString& expectedRoot)
{
    // The reply body is kept on failure too, so callers can still save it.
    const NavReply reply = NavClient::read(client.postRequest(operation), expectedRoot);
    Answer a;
    a.body = reply.body;
    if (reply.ok()) {
        a.ok = true;
        return a;
    }
    // The same words as the send: the authority's code in Hungarian, the line's fault named.
    QString why = reply.text();
    // Drops the 11-character "Hibauzenet:" prefix so the line is not labelled twice.
    if (why.startsWith(QLatin1String("Hibauzenet:")))
        why = why.mid(11);
    a.why = QStringLiteral("Sikertelen kapcsolódás: \r") + why;
    return a;
}

TestResult testConnection(const Entered& e, const Stored& stored)
{
    TestResult t;
    try {
        // A client of its own stands on no send record: the test is logged under no invoice.
        TFnavonline_indy client;
        // The client's credentials are overwritten with the entered values: the password as a new
        // hash, or the stored hash when it is kept.
        NavCredentials& user = client.credentials();
        user.login = e.login.trimmed();
        user.passwordHash = passwordHash(e, stored);
        user.exchangeKey = e.exchangeKey.trimmed();
        user.signKey = e.signKey.trimmed();
        const QString most = platform::workPath(QStringLiteral("xml_most"));
        QDir().mkpath(most);
        const QDomDocument request = client.buildRequest(QStringLiteral("tokenexchange.xml"), QStringLiteral("RD"));
        t.requestId = client.last().requestId;
        client.writeRequest(request, most + QStringLiteral("/tokenexchange_test.xml"));
        const Answer a = exchange(client, QStringLiteral("tokenExchange"), QStringLiteral("TokenExchangeResponse"));
        if (!a.body.isEmpty()) {
            QString oneLine = a.body;
            // Line breaks become blanks, so the saved reply is one line plus a closing newline.
            oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            writeFile(most + QStringLiteral("/tokenexchane_test_result.xml"), (oneLine + QLatin1Char('\n')).toUtf8());
        }
        if (!a.ok) {
            t.message = a.why;
            return t;
        }
        // The token only the right exchange key turns back into printable text.
        QDomDocument doc;
        doc.setContent(a.body.toUtf8(), true);
        const auto data = QByteArray::fromBase64Encoding(firstText(doc, "encodedExchangeToken").toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
        std::optional<QByteArray> token;
        if (data)
            token = NavCrypto::decryptToken(*data, client.credentials().exchangeKey.toUtf8());
        // An empty token fails, and so does any byte outside 0x21–0x7E, such as a space or a
        // control byte.
        bool printable = token && !token->isEmpty();
        if (token)
            for (const char c : *token)
                printable = printable && c >= 0x21 && c <= 0x7e;
        if (!printable) {
            t.message = QStringLiteral("A kapcsolódás sikerült, de a NAV csere tokenje nem fejthető vissza ezzel a "
                                       "cserekulccsal: ellenőrizze az XML cserekulcsot.");
            return t;
        }
        t.ok = true;
    } catch (const AppError& err) {
        t.message = platform::errorText(err, platform::DbPrefix::Always);
    }
    return t;
}

} // namespace techuser
