/*
 * Checks customers' tax numbers and builds their address and NAV texts. The formal check reads the
 * first eight digits, after an optional HU prefix, and verifies the check digit, setting the
 * validity flag and the category. The online check asks the installed TaxpayerQuery only about
 * customers already marked formally valid and stores the answer with the time of asking. Both
 * write through the dataset or direct UPDATE statements and then refresh the dataset so it shows
 * the stored values.
 */
#include "core/registers/CustomerRules.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/platform/Clock.h"
#include "core/platform/WorkDir.h"
#include <QRegularExpression>
#include <QFile>
#include <QTextStream>

namespace customerrules {

std::optional<bool> AdoszamEllenorzes(const QString& text)
{
    // Weights of the first seven digits; the eighth is the check digit. For 12345676 the weighted
    // sum is 144, so the check digit is (10 - 4) % 10 = 6 and it passes.
    static const int weights[7] = {9, 7, 3, 1, 9, 7, 3};
    // nullopt for fewer than eight characters or a non-digit among them; false only for a wrong
    // check digit.
    if (text.size() < 8)
        return std::nullopt;
    int digit[8];
    for (int i = 0; i < 8; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        digit[i] = c.unicode() - '0';
    }
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += weights[i] * digit[i];
    return digit[7] == (10 - sum % 10) % 10;
}

QString malformedMessage(const QString& digits)
{
    return QStringLiteral("Az adószám első nyolc jegye nem szám: „%1”.").arg(digits);
}

QString taxDigits(const QString& adoszam)
{
    const QString t = adoszam.trimmed();
    // Example: "HU12345676" gives 12345676, "12345676-2-41" its first eight characters.
    return t.startsWith(QLatin1String("HU")) ? t.mid(2, 8) : t.left(8);
}

FormalResult formalResult(const QString& adoszam, const QString& navKategoria)
{
    FormalResult r;
    r.kategoria = navKategoria.startsWith(QLatin1String("??")) ? QString() : navKategoria;
    const QString t = adoszam.trimmed();
    // No tax number at all counts as a private person.
    if (t.isEmpty()) {
        r.kategoria = kMaganszemely;
        return r;
    }
    // Text starting neither with HU nor with a digit is not checked and gets the unknown category.
    if (!t.startsWith(QLatin1String("HU")) && !(t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9'))) {
        r.kategoria = kIsmeretlen;
        return r;
    }
    const QString digits = taxDigits(t);
    const std::optional<bool> valid = AdoszamEllenorzes(digits);
    if (!valid) {
        // Digits that cannot be checked are no valid Hungarian tax number either.
        r.error = malformedMessage(digits);
        r.kategoria = kIsmeretlen;
        return r;
    }
    r.ervenyes = *valid;
    r.kategoria = *valid ? kBelfoldiCeg : kIsmeretlen;
    return r;
}

std::optional<QString> formalCheck(db::Dataset& customers, qint64 id)
{
    // Writes the result into the record at id through the dataset's edit and post; only malformed
    // digits return a message.
    customers.editRecord(id);
    const FormalResult r =
        formalResult(customers.text(QStringLiteral("ADOSZAM")), customers.text(QStringLiteral("nav_kategoria")));
    customers.setValue(QStringLiteral("adoszama_ervenyes"), r.ervenyes);
    customers.setValue(QStringLiteral("nav_kategoria"), r.kategoria);
    customers.post();
    return r.error;
}

void checkAll(db::Dataset& customers, const std::function<void(const QString&)>& progress)
{
    // Pending edits go out first; then every row is updated by a direct UPDATE inside one
    // transaction, and a row without a record is skipped.
    customers.postPending();
    const QVector<qint64> ids = customers.ids();
    auto& database = db::Database::instance();
    {
        db::Transaction tx;
        for (int row = 0; row < ids.size(); ++row) {
            const db::Record* rec = customers.recordAt(row);
            if (!rec)
                continue;
            if (progress)
                progress(rec->text(QStringLiteral("NEV1")) + QLatin1Char(' ') + rec->text(QStringLiteral("CIM")));
            const FormalResult r = formalResult(rec->text(QStringLiteral("ADOSZAM")), rec->text(QStringLiteral("nav_kategoria")));
            database.exec(QStringLiteral("UPDATE ugyfelek SET adoszama_ervenyes=?, nav_kategoria=? WHERE id=?"),
                          {r.ervenyes ? 1 : 0, r.kategoria, ids[row]});
        }
        tx.commit();
    }
    // The dataset rereads what the UPDATEs wrote and ends on its last row.
    customers.refresh();
    customers.last();
}

QString euTaxNumber(const db::FieldReader& customer)
{
    // Empty unless the number passed the check; otherwise HU and eight digits, so "12345676-2-41"
    // gives HU12345676.
    if (!customer.boolean(QStringLiteral("adoszama_ervenyes")))
        return {};
    const QString a = customer.text(QStringLiteral("ADOSZAM"));
    return QStringLiteral("HU") + (a.startsWith(QLatin1String("HU")) ? a.mid(2, 8) : a.left(8));
}

QString joinAddress(const db::FieldReader& c)
{
    struct Part {
        const char* field;
        const char* suffix;
    };
    static const Part parts[] = {
        {"r_kerulet", " ker."},
        {"r_cimnev", ""},
        {"r_jelleg", ""},
        {"r_hazszam", ""},
        {"r_epulet", " ép."},
        {"r_lepcsohaz", " lph."},
        {"r_szint", " em."},
        {"r_ajto", " aj."},
    };
    QString cim;
    // Non-empty parts are joined by spaces with their suffixes: XI, Fő, utca, 5 give "XI ker. Fő
    // utca 5".
    for (const Part& p : parts) {
        const QString v = c.text(QString::fromLatin1(p.field));
        if (!v.isEmpty())
            cim += QLatin1Char(' ') + v + QString::fromUtf8(p.suffix);
    }
    return cim.trimmed();
}

bool addressIncomplete(const db::FieldReader& c)
{
    // Incomplete when any of these four fields is empty.
    for (const char* f : {"IRSZAM", "VAROS", "CIM", "r_cimnev"})
        if (c.text(QString::fromLatin1(f)).isEmpty())
            return true;
    return false;
}

QString incompleteAddressMessage()
{
    return QStringLiteral("Hiányos az ügyfél címadata.\r"
                          "Kötelezően kitöltendő az irányítószám,a település neve és a címe.\r"
                          "Ha másképp nem megy, a cimnév mezőnek tartalmaznia kell a teljes cím tartalmat.\r"
                          "A NAV elfogadja, de kéri törekedjenek a korrekt bontásra.");
}

QString navReplyPath(const QString& digits)
{
    return platform::workPath(QStringLiteral("xml_most/adoszamok/querytaxpayer_") + digits + QStringLiteral("_reply.xml"));
}

QString xml_ertek(const QString& line)
{
    // The value is the text between the last > before the first </ and that </: "<a>abc</a>" gives
    // end 6, start 2, so abc. No </ gives empty text; no > before it gives everything up to it.
    const qsizetype end = line.indexOf(QLatin1String("</"));
    if (end < 0)
        return {};
    const qsizetype start = end > 0 ? line.lastIndexOf(QLatin1Char('>'), end - 1) : -1;
    return line.mid(start + 1, end - start - 1);
}

QString navReplyInfo(const QString& path)
{
    static const char* const tags[] = {"<infoDate>",
                                       "taxpayerName>",
                                       "<ns2:taxpayerId>",
                                       "<ns2:vatCode>",
                                       "<ns2:countryCode>",
                                       "<ns2:postalCode>",
                                       "<ns2:city>",
                                       "<ns2:streetName>",
                                       "<ns2:publicPlaceCategory>",
                                       "<ns2:number>"};
    QFile f(path);
    // An unreadable file gives empty text.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString info;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Only the first tag of the list found on a line counts, and its value is added after a
        // space; taxpayerName> without < also matches a prefixed tag.
        for (const char* tag : tags) {
            if (!line.contains(QLatin1String(tag)))
                continue;
            const QString v = xml_ertek(line);
            if (!v.isEmpty())
                info += QLatin1Char(' ') + v;
            break;
        }
    }
    return info;
}

namespace {

TaxpayerQuery& taxpayerQuery()
{
    static TaxpayerQuery q;
    return q;
}

// The answer for one customer record, the number's eight digits checked first.
TaxpayerAnswer ask(const QString& adoszam)
{
    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    const QString digits = taxDigits(adoszam);
    // Malformed digits and a missing online connection both come back NotAsked with the reason,
    // without asking.
    if (!eightDigits.match(digits).hasMatch())
        return {TaxpayerAnswer::Kind::NotAsked, {}, malformedMessage(digits)};
    if (!taxpayerQuery())
        return {TaxpayerAnswer::Kind::NotAsked, {}, QStringLiteral("Az online kapcsolat nem érhető el.")};
    return taxpayerQuery()(digits);
}

void write(qint64 id, const TaxpayerAnswer& a)
{
    // NotAsked leaves the record as it was; Invalid clears the flag and the info, and both answers
    // store the time of the check.
    if (a.kind == TaxpayerAnswer::Kind::NotAsked)
        return;
    const bool valid = a.kind == TaxpayerAnswer::Kind::Valid;
    db::Database::instance().exec(
        QStringLiteral("UPDATE ugyfelek SET adoszama_ervenyes=?, ut_adoszam_ell_datuma=?, informacio_nav=? WHERE id=?"),
        {valid ? 1 : 0, db::toStorage(platform::clock().now()), valid ? a.info : QString(), id});
}

} // namespace

void setTaxpayerQuery(TaxpayerQuery query) { taxpayerQuery() = std::move(query); }

std::optional<QString> navCheck(db::Dataset& customers, qint64 id)
{
    // Only a customer whose number passed the formal check is asked; otherwise, or with no such
    // record, nothing is returned.
    customers.postPending();
    const std::optional<db::Record> customer = customers.recordById(id);
    if (!customer || !customer->boolean(QStringLiteral("adoszama_ervenyes")))
        return std::nullopt;
    const TaxpayerAnswer a = ask(customer->text(QStringLiteral("ADOSZAM")));
    {
        db::Transaction tx;
        write(id, a);
        tx.commit();
    }
    // Rereads the rows and stays on the checked customer.
    customers.refresh();
    customers.moveToId(id);
    switch (a.kind) {
    case TaxpayerAnswer::Kind::Valid:
        return QStringLiteral("Az adószám érvényes.");
    case TaxpayerAnswer::Kind::Invalid:
        return QStringLiteral("Az adószám nem ismert.");
    case TaxpayerAnswer::Kind::NotAsked:
        break;
    }
    // A check that did not happen returns this notice followed by its reason.
    return QStringLiteral("Az adószámot nem sikerült ellenőrizni a NAV adatbázisában, az ügyfél adatai nem "
                          "változtak.\r")
        + a.why;
}

} // namespace customerrules
