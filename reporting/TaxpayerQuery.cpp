/*
 * Asks the authority whether an eight-digit Hungarian tax number belongs to a valid taxpayer.
 * vevoadoszam_ell checks the digits and the online setup, then builds a querytaxpayer request
 * through a fresh diagnostics client and writes the digits into it. It saves the request,
 * exchanges it through techuser, saves an indented copy of the reply and hands the reply text to
 * readReply. Each failure, including any AppError thrown, becomes a NotAsked answer carrying its
 * reason; only readReply gives Valid or Invalid.
 */
#include "reporting/TaxpayerQuery.h"
#include "core/platform/ShowErrors.h"
#include "core/platform/WorkDir.h"
#include "reporting/TFnavonline_indy.h"
#include "reporting/TechUser.h"
#include <QDir>
#include <QDomDocument>
#include <QRegularExpression>
#include <QSaveFile>

namespace taxpayer {

using customerrules::TaxpayerAnswer;

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw NavError(QStringLiteral("A fájl nem írható: %1 (%2)").arg(path, f.errorString()));
}

TaxpayerAnswer notAsked(const QString& why) { return {TaxpayerAnswer::Kind::NotAsked, {}, why}; }

// The element after `e` in document order within `root`.
QDomElement nextInOrder(const QDomElement& e, const QDomElement& root)
{
    const QDomElement child = e.firstChildElement();
    if (!child.isNull())
        return child;
    for (QDomElement up = e; !up.isNull() && up != root; up = up.parentNode().toElement()) {
        const QDomElement sibling = up.nextSiblingElement();
        if (!sibling.isNull())
            return sibling;
    }
    return {};
}

} // namespace

TaxpayerAnswer readReply(const QString& body)
{
    QDomDocument doc;
    // Namespace processing is on, so localName() is filled and element prefixes do not matter.
    if (!doc.setContent(body.toUtf8(), true))
        return notAsked(QStringLiteral("A NAV válasza nem értelmezhető (nem XML)."));
    const QDomElement root = doc.documentElement();
    if (root.localName() != QLatin1String("QueryTaxpayerResponse"))
        return notAsked(QStringLiteral("A NAV válasza nem az adószám lekérdezés válasza."));
    static const QStringList wanted{
        QStringLiteral("infoDate"),
        QStringLiteral("taxpayerName"),
        QStringLiteral("taxpayerId"),
        QStringLiteral("vatCode"),
        QStringLiteral("countryCode"),
        QStringLiteral("postalCode"),
        QStringLiteral("city"),
        QStringLiteral("streetName"),
        QStringLiteral("publicPlaceCategory"),
        QStringLiteral("number"),
    };
    bool valid = false;
    QString info;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = nextInOrder(e, root)) {
        if (e.localName() == QLatin1String("taxpayerValidity"))
            valid = e.text().trimmed() == QLatin1String("true");
        else if (wanted.contains(e.localName()) && e.firstChildElement().isNull() && !e.text().trimmed().isEmpty())
            info += QLatin1Char(' ') + e.text().trimmed();
    }
    if (!valid)
        return {TaxpayerAnswer::Kind::Invalid, {}, {}};
    return {TaxpayerAnswer::Kind::Valid, info, {}};
}

TaxpayerAnswer vevoadoszam_ell(const QString& digits)
{
    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    // Anchored, so seven or nine digits, blanks or signs all end as NotAsked before any network
    // use.
    if (!eightDigits.match(digits).hasMatch())
        return notAsked(customerrules::malformedMessage(digits));
    if (!techuser::missingSetupText().isEmpty())
        return notAsked(QStringLiteral("Nincs beállítva az online kapcsolat: a technikai felhasználót az \"Online "
                                       "teszt\" ablakban kell megadni, a szoftver azonosítóját a \"szoftver.ini\" "
                                       "fájlban."));
    try {
        // A client of its own stands on no send record: the query is logged under no invoice.
        TFnavonline_indy client;
        QDomDocument request = client.buildRequest(QStringLiteral("querytaxpayer.xml"), QStringLiteral("QT"));
        // The queried number is the request's own tax number element, after header, user and software.
        QDomElement number = request.documentElement().firstChildElement();
        // firstChildElement plus three sibling steps reach the fourth child element; a template
        // with fewer children is reported as faulty.
        for (int i = 0; i < 3 && !number.isNull(); ++i)
            number = number.nextSiblingElement();
        if (number.isNull())
            throw NavError(QStringLiteral("A kérés mintája hibás: xml_minta/querytaxpayer.xml"));
        // The template's placeholder content is removed so the element holds only the queried
        // digits.
        while (number.hasChildNodes())
            number.removeChild(number.firstChild());
        number.appendChild(request.createTextNode(digits));
        const QString folder = platform::workPath(QStringLiteral("xml_most/adoszamok"));
        QDir().mkpath(folder);
        const QString base = folder + QStringLiteral("/querytaxpayer_") + digits;
        client.writeRequest(request, base + QStringLiteral(".xml"));
        const techuser::Answer a =
            techuser::exchange(client, QStringLiteral("queryTaxpayer"), QStringLiteral("QueryTaxpayerResponse"));
        if (!a.ok)
            return notAsked(a.why);
        QDomDocument reply;
        // This parse serves only the saved copy, which gets a UTF-8 byte order mark and
        // indentation; readReply parses the original body.
        reply.setContent(a.body.toUtf8());
        writeFile(base + QStringLiteral("_reply.xml"), QByteArray("\xEF\xBB\xBF") + reply.toByteArray(2));
        return readReply(a.body);
    } catch (const AppError& e) {
        return notAsked(platform::errorText(e, platform::DbPrefix::Always));
    }
}

} // namespace taxpayer
