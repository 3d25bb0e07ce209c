#include "reporting/SzamlaXml.h"
#include "core/base/Rounding.h"
#include "invoicing/InvoiceFigures.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Record.h"
#include "reporting/XmlEscape.h"
#include "reporting/XmlLineWriter.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstring>
#include <charconv>
#include <cfenv>
#include <cmath>

namespace {

bool xmlAllowed(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Leading and trailing blanks and control characters, as the program's trim removes them.
QString trimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

struct Tables {
    QString head, items;
};

Tables tablesOf(const QString& kind)
{
    if (kind == QLatin1String("DEV"))
        return {QStringLiteral("mszkifej_deviza"), QStringLiteral("mktet_deviza")};
    if (kind == QLatin1String("ESZ"))
        return {QStringLiteral("elolegfej"), QStringLiteral("elolegtet")};
    if (kind == QLatin1String("FAD"))
        return {QStringLiteral("mszkifej_fafa"), QStringLiteral("mktet_fafa")};
    return {QStringLiteral("mszkifej"), QStringLiteral("mktet")};
}

// The columns the document reads, in a fixed order so that they are read by position: a
// header or customer row has dozens of columns, and reading them all, or looking a column up
// by its name, cost more than the rest of the lookup.
enum HeadColumn {
    hKod,
    hAvkod,
    hStorno,
    hKodHosszu,
    hDatum,
    hTeljDat,
    hFizHat,
    hFizmod,
    hSzamlft,
    hAfaErtek,
    hArfolyam,
    hDevizakod
};
constexpr const char* kHeadColumns[] = {"KOD",
                                        "AVKOD",
                                        "STORNO",
                                        "kod_hosszu",
                                        "DATUM",
                                        "TELJ_DAT",
                                        "FIZ_HAT",
                                        "FIZMOD",
                                        "SZAMLFT",
                                        "AFA_ERTEK",
                                        "arfolyam",
                                        "devizakod"};
enum CustomerColumn { cKod, cNev1, cNev2, cAdoszam, cOrszagkod, cIrszam, cVaros, cCim };
constexpr const char* kCustomerColumns[] = {"KOD", "NEV1", "NEV2", "ADOSZAM", "orszagkod", "IRSZAM", "VAROS", "CIM"};

// A column the table does not have reads as NULL, as an absent field did.
template <size_t N>
QString selectList(const QString& table, const char* const (&names)[N])
{
    const db::ColumnsPtr cols = db::Database::instance().columnsOf(table);
    QString out;
    for (const char* n : names) {
        const QString name = QString::fromLatin1(n);
        if (!out.isEmpty())
            out += QLatin1String(", ");
        out += cols->indexOf(name) >= 0 ? QLatin1Char('"') + name + QLatin1Char('"') : QStringLiteral("NULL");
    }
    return out;
}

// One row by a code: the exact code (any case) first, else the first code that begins with it.
// Empty when there is none. The statements stay prepared: a document is built for every invoice.
using Row = QVector<QVariant>;
Row findByCode(const QString& table, const QString& columns, const QString& code)
{
    auto& db = db::Database::instance();
    // An empty key would match every row as a prefix: it names nothing.
    if (code.trimmed().isEmpty())
        return {};
    Row row = db.keptRow(
        QStringLiteral("SELECT %2 FROM \"%1\" WHERE KOD = ? COLLATE NOCASE ORDER BY id LIMIT 1").arg(table, columns), {code});
    if (!row.isEmpty())
        return row;
    // The range lets the index find the candidates; substr() keeps the match exact.
    return db.keptRow(QStringLiteral("SELECT %2 FROM \"%1\" WHERE KOD >= ? COLLATE NOCASE AND KOD < ? COLLATE NOCASE "
                                     "AND substr(KOD, 1, ?) = ? COLLATE NOCASE ORDER BY id LIMIT 1")
                          .arg(table, columns),
                      {code, code + QString::fromUcs4(U"\U0010FFFF", 1), code.size(), code});
}

QVariant value(const Row& row, int column) { return column < row.size() ? row.at(column) : QVariant(); }

QString str(const Row& row, int column)
{
    const QVariant v = value(row, column);
    return v.isNull() ? QString() : v.toString();
}

double num(const Row& row, int column) { return value(row, column).toDouble(); }

} // namespace

namespace {
// Copies s, dropping what XML 1.0 cannot hold (control characters, U+FFFE/U+FFFF, lone
// surrogates); with escape set, the five markup characters become entity references.
QString filterXml(const QString& s, bool escape)
{
    QString out;
    out.reserve(s.size() + 16);
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
                out += s.at(i);
                out += s.at(++i);
            }
            continue;
        }
        if (QChar::isLowSurrogate(c) || !xmlAllowed(c))
            continue;
        if (escape) {
            switch (c) {
            case u'"':
                out += QLatin1String("&quot;");
                continue;
            case u'&':
                out += QLatin1String("&amp;");
                continue;
            case u'\'':
                out += QLatin1String("&apos;");
                continue;
            case u'<':
                out += QLatin1String("&lt;");
                continue;
            case u'>':
                out += QLatin1String("&gt;");
                continue;
            default:
                break;
            }
        }
        out += QChar(c);
    }
    return out;
}
} // namespace

QString SzamlaXml::escapeXml(const QString& s) { return filterXml(s, true); }

void SzamlaXml::appendEscapedUtf8(QByteArray& out, const QString& s) { xmlescape::appendUtf8(out, s, &SzamlaXml::escapeXml); }

void SzamlaXml::appendEscapedUtf8(std::string& out, const QString& s) { xmlescape::appendUtf8(out, s, &SzamlaXml::escapeXml); }

QString SzamlaXml::stripForbidden(const QString& s) { return filterXml(s, false); }

QString SzamlaXml::SChk1(const QString& s) { return escapeXml(trimControls(s)); }

int SzamlaXml::nckInto(double v, char* buf)
{
    // Rounded to the cent as the printout and the words round it: the decimal the amount is
    // written as, a half to the even neighbour.
    const Decimal d = Decimal::of(v);
    long long n = 0;
    int len = 0;
    if (d.toUnits(2, n)) {
        const unsigned long long a = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
        char* p = buf;
        if (n < 0)
            *p++ = '-';
        p = std::to_chars(p, buf + kAmountChars, a / 100).ptr;
        *p++ = '.';
        *p++ = char('0' + a % 100 / 10);
        *p++ = char('0' + a % 10);
        len = int(p - buf);
    } else {
        // Beyond 64-bit cents (past any amount the program takes): the general way.
        const std::string text = d.fixed(2);
        len = int(std::min(text.size(), size_t(kAmountChars)));
        std::copy_n(text.begin(), len, buf);
    }
    if (len >= 9)
        return len;
    std::memmove(buf + 9 - len, buf, size_t(len));
    std::memset(buf, ' ', size_t(9 - len));
    return 9;
}

QString SzamlaXml::nck(double v)
{
    char buf[kAmountChars];
    return QString::fromLatin1(buf, nckInto(v, buf));
}

QString SzamlaXml::dtc(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

QString SzamlaXml::fizmod_fordito(const QString& fizmod)
{
    QString r = QStringLiteral("OTHER");
    if (fizmod.contains(QStringLiteral("utal")))
        r = QStringLiteral("TRANSFER");
    if (fizmod.contains(QStringLiteral("észpénz")))
        r = QStringLiteral("CASH");
    if (fizmod.contains(QStringLiteral("kártya")))
        r = QStringLiteral("CARD");
    if (fizmod.contains(QStringLiteral("alvány")))
        r = QStringLiteral("VOUCHER");
    return r;
}

QString SzamlaXml::Me_Nav_Konv(const QString& megyseg)
{
    static const std::pair<QString, QString> table[] = {
        {QStringLiteral("Darab"), QStringLiteral("PIECE")},
        {QStringLiteral("Kilogramm"), QStringLiteral("KILOGRAM")},
        {QStringLiteral("Tonna"), QStringLiteral("TON")},
        {QStringLiteral("Kilowatt óra"), QStringLiteral("KWH")},
        {QStringLiteral("Nap"), QStringLiteral("DAY")},
        {QStringLiteral("Óra"), QStringLiteral("HOUR")},
        {QStringLiteral("Perc"), QStringLiteral("MINUTE")},
        {QStringLiteral("Hónap"), QStringLiteral("MONTH")},
        {QStringLiteral("Liter"), QStringLiteral("LITER")},
        {QStringLiteral("Kilométer"), QStringLiteral("KILOMETER")},
        {QStringLiteral("Köbméter"), QStringLiteral("CUBIC_METER")},
        {QStringLiteral("Méter"), QStringLiteral("METER")},
        {QStringLiteral("Folyóméter"), QStringLiteral("LINEAR_METER")},
        {QStringLiteral("Karton"), QStringLiteral("CARTON")},
        {QStringLiteral("Csomag"), QStringLiteral("PACK")},
        {QStringLiteral("Saját"), QStringLiteral("OWN")},
    };
    for (const auto& [name, code] : table)
        if (megyseg == name)
            return code;
    return QStringLiteral("OWN");
}

namespace {

// The net sums of the lines per rate, 0, 5, 18 and 27 %: the bases of the VAT table.
struct VatSums {
    static constexpr int kRates[4] = {0, 5, 18, 27};
    Decimal net[4];
    void add(int afa, double n)
    {
        for (int i = 0; i < 4; ++i)
            if (afa == kRates[i])
                net[i] += Decimal::of(n);
    }
};

// The currency and the rate to forints: HUF at 1 for a forint invoice.
std::pair<QString, double> currencyOf(const Row& head, const QString& kind)
{
    if (kind != QLatin1String("DEV"))
        return {QStringLiteral("HUF"), 1.0};
    const QString code = str(head, hDevizakod);
    // "Ft", which the item dialog offers for a forint-based invoice, is HUF to the authority.
    return {code == QLatin1String("Ft") ? QStringLiteral("HUF") : code, num(head, hArfolyam)};
}

// The invoice a storno cancels.
void writeReference(XmlLineWriter& x, const QString& storno)
{
    x.open("invoiceReference");
    x.element("originalInvoiceNumber", storno);
    x.element("modifyWithoutMaster", QStringLiteral("false"));
    x.element("modificationIndex", QStringLiteral("1"));
    x.close("invoiceReference");
}

// The issuer, from the settings.
void writeSupplier(XmlLineWriter& x, const AppSettings& s)
{
    x.open("supplierInfo");
    x.open("supplierTaxNumber");
    x.element("taxpayerId", trimControls(s.adoszam.left(8)));
    x.close("supplierTaxNumber");
    x.element("supplierName", (trimControls(s.tulajdonos) + QLatin1Char(' ') + trimControls(s.tulajdon1)).trimmed());
    x.open("supplierAddress");
    x.open("simpleAddress");
    const QString ownCountry = trimControls(s.nav_orszagkod);
    x.element("countryCode", ownCountry.isEmpty() ? QStringLiteral("HU") : ownCountry);
    x.element("postalCode", trimControls(s.irszam_varos.left(4)));
    x.element("city", trimControls(s.irszam_varos.mid(4, 80)));
    x.element("additionalAddressDetail", trimControls(s.cim));
    x.close("simpleAddress");
    x.close("supplierAddress");
    x.element("individualExemption", QStringLiteral("false"));
    x.close("supplierInfo");
}

// The buyer, from the customer register (an empty row when the code names no one).
void writeCustomer(XmlLineWriter& x, const Row& cust)
{
    x.open("customerInfo");
    const QString custTax = trimControls(str(cust, cAdoszam).left(8));
    if (!custTax.isEmpty()) {
        x.open("customerTaxNumber");
        x.element("taxpayerId", custTax);
        x.close("customerTaxNumber");
    }
    x.element("customerName", (trimControls(str(cust, cNev1)) + QLatin1Char(' ') + trimControls(str(cust, cNev2))).trimmed());
    x.open("customerAddress");
    x.open("simpleAddress");
    const QString custCountry = trimControls(str(cust, cOrszagkod).left(2));
    x.element("countryCode", custCountry.isEmpty() ? QStringLiteral("HU") : custCountry);
    x.element("postalCode", trimControls(str(cust, cIrszam)));
    x.element("city", trimControls(str(cust, cVaros)));
    x.element("additionalAddressDetail", trimControls(str(cust, cCim)));
    x.close("simpleAddress");
    x.close("customerAddress");
    x.close("customerInfo");
}

// Dates, currency and payment of the invoice.
void writeDetail(XmlLineWriter& x, const Row& head, const QString& currency, double rate)
{
    x.open("invoiceDetail");
    x.element("invoiceCategory", QStringLiteral("NORMAL"));
    x.element("invoiceDeliveryDate", SzamlaXml::dtc(db::parseDate(value(head, hTeljDat))));
    x.element("currencyCode", trimControls(currency));
    x.amount("exchangeRate", rate);
    x.element("paymentMethod", SzamlaXml::fizmod_fordito(str(head, hFizmod)));
    x.element("paymentDate", SzamlaXml::dtc(db::parseDate(value(head, hFizHat))));
    x.element("invoiceAppearance", QStringLiteral("PAPER"));
    x.close("invoiceDetail");
}

// One item line; a storno's lines refer to the lines after those of the invoice it cancels.
// Adds the line's amounts to the sums.
void writeLine(XmlLineWriter& x, const Row& item, int lineNo, int referenceFrom, double rate, const QString& exemption,
               VatSums& sums)
{
    const double qty = item.value(1).toDouble();
    const double price = item.value(3).toDouble();
    const int afa = int(roundHalfEven(item.value(4).toDouble()));
    // The figures the printout states for the line.
    const double n = figures::lineNet(price, qty);
    const double vat = figures::vat(n, afa);
    const double r = afa / 100.0;
    x.open("line");
    x.element("lineNumber", QString::number(lineNo));
    if (referenceFrom >= 0) {
        x.open("lineModificationReference");
        x.element("lineNumberReference", QString::number(referenceFrom + lineNo));
        x.element("lineOperation", QStringLiteral("CREATE"));
        x.close("lineModificationReference");
    }
    x.element("lineExpressionIndicator", QStringLiteral("true"));
    x.element("lineDescription", trimControls(item.value(0).toString()));
    x.amount("quantity", qty);
    const QString unit = trimControls(item.value(2).toString());
    const QString code = SzamlaXml::Me_Nav_Konv(unit);
    if (code == QLatin1String("OWN")) {
        x.element("unitOfMeasure", QStringLiteral("OWN"));
        x.element("unitOfMeasureOwn", unit);
    } else {
        x.element("unitOfMeasure", code);
    }
    x.amount("unitPrice", price);
    x.open("lineAmountsNormal");
    x.open("lineNetAmountData");
    x.amount("lineNetAmount", n);
    x.amount("lineNetAmountHUF", figures::forint(n, rate));
    x.close("lineNetAmountData");
    x.open("lineVatRate");
    if (r == 0)
        x.element("vatExemption", exemption);
    else
        x.amount("vatPercentage", r);
    x.close("lineVatRate");
    x.open("lineVatData");
    x.amount("lineVatAmount", vat);
    x.amount("lineVatAmountHUF", figures::forint(vat, rate));
    x.close("lineVatData");
    x.close("lineAmountsNormal");
    x.element("intermediatedService", QStringLiteral("false"));
    x.close("line");
    sums.add(afa, n);
}

// The sums per rate that has lines, and the invoice's totals.
void writeSummary(XmlLineWriter& x, const VatSums& sums, double rate, const QString& exemption)
{
    x.open("invoiceSummary");
    x.open("summaryNormal");
    static const char* const pct[4] = {nullptr, "0.05", "0.18", "0.27"};
    // Each rate's VAT on its base, the totals the rows added up: the printed VAT table.
    Decimal netTotal, vatTotal;
    for (int i = 0; i < 4; ++i) {
        const double net = sums.net[i].toDouble();
        const double vat = figures::vat(net, VatSums::kRates[i]);
        netTotal += sums.net[i];
        vatTotal += Decimal::of(vat);
        if (net == 0)
            continue;
        x.open("summaryByVatRate");
        x.open("vatRate");
        if (i == 0)
            x.element("vatExemption", exemption);
        else
            x.element("vatPercentage", QLatin1String(pct[i]));
        x.close("vatRate");
        x.open("vatRateNetData");
        x.amount("vatRateNetAmount", net);
        x.amount("vatRateNetAmountHUF", figures::forint(net, rate));
        x.close("vatRateNetData");
        x.open("vatRateVatData");
        x.amount("vatRateVatAmount", vat);
        x.amount("vatRateVatAmountHUF", figures::forint(vat, rate));
        x.close("vatRateVatData");
        x.close("summaryByVatRate");
    }
    x.amount("invoiceNetAmount", netTotal.toDouble());
    x.amount("invoiceNetAmountHUF", figures::forint(netTotal.toDouble(), rate));
    x.amount("invoiceVatAmount", vatTotal.toDouble());
    x.amount("invoiceVatAmountHUF", figures::forint(vatTotal.toDouble(), rate));
    x.close("summaryNormal");
    x.close("invoiceSummary");
}

} // namespace

SzamlaXml::Result SzamlaXml::build(const QString& kod, const QString& kind)
{
    Result res;
    const AppSettings& s = settings();
    const Tables t = tablesOf(kind);
    auto& db = db::Database::instance();
    // Kinds whose tables this database does not hold have no invoice to report.
    if (!db.tableExists(t.head) || !db.tableExists(t.items))
        return res;

    const Row head = findByCode(t.head, selectList(t.head, kHeadColumns), kod);
    if (head.isEmpty())
        return res;
    res.found = true;

    const auto [currency, rate] = currencyOf(head, kind);
    const QString headKod = str(head, hKod);
    // An empty buyer code would match the first customer as a prefix: it names no one.
    const QString avkod = str(head, hAvkod).trimmed();
    const QString customers = QStringLiteral("ugyfelek");
    const Row cust = findByCode(customers, selectList(customers, kCustomerColumns), avkod);

    const QString storno = trimControls(str(head, hStorno));
    res.storno = !storno.isEmpty();

    // Texts go in unescaped: the writer escapes every one.
    XmlLineWriter x;
    x.reserve(256 * 1024); // a few hundred lines without growing
    x.declaration();
    x.open("InvoiceData", kNamespace);
    res.invoiceNumber = trimControls(str(head, hKodHosszu));
    x.element("invoiceNumber", res.invoiceNumber);
    x.element("invoiceIssueDate", dtc(db::parseDate(value(head, hDatum))));
    x.open("invoiceMain");
    x.open("invoice");
    // A storno's lines are numbered on from the lines of the invoice it cancels.
    int referenceFrom = -1;
    if (res.storno) {
        referenceFrom = db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE KOD = ?").arg(t.items), {headKod}).toInt();
        writeReference(x, storno);
    }
    x.open("invoiceHead");
    writeSupplier(x, s);
    writeCustomer(x, cust);
    writeDetail(x, head, currency, rate);
    x.close("invoiceHead");

    x.open("invoiceLines");
    const QString exemption = s.aktho;
    VatSums sums;
    const QVector<Row> items = db.keptRows(
        QStringLiteral("SELECT NEV, KESZLET, MEGYSEG, EGYSEGAR, AFA FROM \"%1\" WHERE KOD = ? ORDER BY id").arg(t.items),
        {headKod});
    for (const Row& item : items)
        writeLine(x, item, ++res.lines, referenceFrom, rate, exemption, sums);
    x.close("invoiceLines");
    writeSummary(x, sums, rate, exemption);
    x.close("invoice");
    x.close("invoiceMain");
    x.close("InvoiceData");
    res.document = x.toUtf8();

    res.avkod = str(cust, cKod);
    res.avnev = str(cust, cNev1) + QLatin1Char(' ') + str(cust, cNev2);
    // The send record's forint totals. A forint invoice's header holds whole forints; a
    // currency's cents count before the rate turns them into forints.
    const bool forint = kind != QLatin1String("DEV");
    const auto amount = [&](int column) {
        const double v = num(head, column);
        return forint ? double(qint64(roundHalfEven(v))) : roundAmount(v);
    };
    const double net = amount(hSzamlft), vat = amount(hAfaErtek);
    res.mindosszesen_ft = figures::forintGross(net, vat, rate);
    res.afa_ertek_ft = figures::forint(vat, rate);
    return res;
}
