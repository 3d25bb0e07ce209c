#include "reporting/TechUser.h"
#include "core/db/Database.h"
#include "core/settings/Settings.h"
#include "reporting/NavCrypto.h"
#include <QRegularExpression>
#include <QSqlQuery>

namespace techuser {

namespace {
constexpr int kMaxLength = 45;
constexpr int kExchangeKeyLength = 16;
}

Stored load()
{
    Stored s;
    QSqlQuery q = db::Database::instance().exec(
        QStringLiteral("SELECT techn_user_name, techn_user_password, techn_user_changekey, techn_user_signkey "
                       "FROM nav_tech_user ORDER BY id DESC LIMIT 1"));
    if (!q.next())
        return s;
    s.present = true;
    s.login = q.value(0).toString();
    const QString password = q.value(1).toString();
    // A row written by an older program may hold the password in clear.
    s.passwordHash = password.isEmpty() || NavCrypto::isSha512Hex(password) ? password
                                                                             : NavCrypto::sha512Hex(password.toUtf8());
    s.exchangeKey = q.value(2).toString();
    s.signKey = q.value(3).toString();
    return s;
}

bool isComplete(const Stored& s)
{
    return s.present && !s.login.trimmed().isEmpty() && !s.passwordHash.isEmpty() && !s.exchangeKey.isEmpty()
        && !s.signKey.isEmpty();
}

QString check(const Entered& e, bool storedPassword)
{
    if (e.login.trimmed().isEmpty())
        return QStringLiteral("A technikai felhasználó neve nincs megadva.");
    if (e.login.trimmed().size() > kMaxLength)
        return QStringLiteral("A technikai felhasználó neve legfeljebb %1 karakter lehet.").arg(kMaxLength);
    if (e.password.isEmpty() && !storedPassword)
        return QStringLiteral("A technikai felhasználó jelszava nincs megadva.");
    if (e.password.size() > kMaxLength)
        return QStringLiteral("A technikai felhasználó jelszava legfeljebb %1 karakter lehet.").arg(kMaxLength);
    if (e.exchangeKey.trimmed().size() != kExchangeKeyLength)
        return QStringLiteral("Az XML cserekulcs pontosan %1 karakter (most %2).")
            .arg(kExchangeKeyLength)
            .arg(e.exchangeKey.trimmed().size());
    if (e.signKey.trimmed().isEmpty())
        return QStringLiteral("Az XML aláíró kulcs nincs megadva.");
    if (e.signKey.trimmed().size() > kMaxLength)
        return QStringLiteral("Az XML aláíró kulcs legfeljebb %1 karakter lehet.").arg(kMaxLength);
    static const QRegularExpression printable(QStringLiteral("^[\\x21-\\x7E]*$"));
    if (!printable.match(e.exchangeKey.trimmed()).hasMatch() || !printable.match(e.signKey.trimmed()).hasMatch())
        return QStringLiteral("A kulcsokban csak ékezet és szóköz nélküli betű, számjegy és jel állhat.");
    return {};
}

QString passwordHash(const Entered& e, const Stored& stored)
{
    return e.password.isEmpty() ? stored.passwordHash : NavCrypto::sha512Hex(e.password.toUtf8());
}

void save(const Entered& e)
{
    const Stored before = load();
    const QString hash = passwordHash(e, before);
    db::Database& d = db::Database::instance();
    db::Transaction t;
    d.exec(QStringLiteral("DELETE FROM nav_tech_user"));
    d.exec(QStringLiteral("INSERT INTO nav_tech_user (techn_user_name, techn_user_password, techn_user_changekey, "
                          "techn_user_signkey) VALUES (?, ?, ?, ?)"),
           {e.login.trimmed(), hash, e.exchangeKey.trimmed(), e.signKey.trimmed()});
    t.commit();
}

QString missingSetupText()
{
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
