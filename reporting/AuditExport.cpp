/*
 * Writes the invoices of one kind, picked by issue-date range or by invoice-number range, into one
 * XML file of "szamla" records. count checks that both tables exist and counts the matching
 * headers. run calls it first and returns the "none" text when there are no matches, before any
 * file is opened. Otherwise run reads the issuer once from `system`, writes the file head with the
 * first and last matching invoice, then walks the headers in id order. For each it writes the
 * head, issuer, buyer, items with per-rate sums, clauses, payment and summary. The buyer and item
 * queries are prepared once and rerun for every header.
 */
#include "reporting/AuditExport.h"
#include "reporting/ExportQueries.h"
#include "reporting/SzamlaXml.h"
#include "reporting/XmlFileWriter.h"
#include "core/db/Database.h"
#include "core/db/Record.h"
#include "core/base/Rounding.h"
#include "invoicing/InvoiceKind.h"
#include <array>

namespace auditexport {

namespace {

using exportqueries::prepared;
using exportqueries::text;

// The ten address parts of the cim block, in the order the block writes them.
struct Address {
    QString irszam, varos, kerulet, cimnev, jelleg, hazszam, epulet, lepcsohaz, szint, ajto;
};

struct Party {
    QString adoszam;
    QString nev;
    Address cim;
};

// "Trim(first) + ' ' + Trim(second)", itself trimmed so that a missing second line leaves
// no blank behind.
QString joinedName(const QString& first, const QString& second)
{
    // Example: first "Kiss " and an empty second give "Kiss " before the last trim and "Kiss"
    // after it; an empty first and "Kft" give "Kft".
    return (first.trimmed() + QLatin1Char(' ') + second.trimmed()).trimmed();
}

// A number in general format, as the item's rate and quantity are written ("27", "2.5").
QString general(double v)
{
    // Negative zero also compares equal to zero, so it is written as "0"; otherwise 15 significant
    // digits with trailing zeros dropped, so 2.5 gives "2.5" and 27 gives "27".
    if (v == 0)
        return QStringLiteral("0");
    return QString::number(v, 'g', 15);
}

QString dtc(const QVariant& stored) { return SzamlaXml::dtc(db::parseDate(stored)); }

// A date text of the program ("2020.07.01") as an XML date ("2020-07-01").
QString dtcText(const QString& t) { return t.mid(0, 4) + QLatin1Char('-') + t.mid(5, 2) + QLatin1Char('-') + t.mid(8, 2); }

// Postcode, town, street name and street kind are always written, even when empty; the district
// and the five trailing parts only when they hold text.
void writeAddress(XmlFileWriter& w, const Address& a)
{
    w.line(QLatin1StringView("<cim>"));
    w.element(QLatin1StringView("iranyitoszam"), a.irszam);
    w.element(QLatin1StringView("telepules"), a.varos);
    if (!a.kerulet.isEmpty())
        w.element(QLatin1StringView("kerulet"), a.kerulet);
    w.element(QLatin1StringView("kozterulet_neve"), a.cimnev);
    w.element(QLatin1StringView("kozterulet_jellege"), a.jelleg);
    // Name and pointer pairs keep the five trailing parts in the order the block writes them.
    const std::array<std::pair<const char*, const QString*>, 5> optional{
        {{"hazszam", &a.hazszam}, {"epulet", &a.epulet}, {"lepcsohaz", &a.lepcsohaz}, {"szint", &a.szint}, {"ajto", &a.ajto}}};
    for (const auto& [name, value] : optional)
        if (!value->isEmpty())
            w.element(QLatin1StringView(name), *value);
    w.line(QLatin1StringView("</cim>"));
}

// Reads ten consecutive columns starting at `first`, in the Address field order, so every caller's
// column list must hold the ten address parts side by side in that order; readIssuer passes 4 for
// IRSZAM through r_ajto.
Address addressOf(const QSqlQuery& q, int first)
{
    Address a;
    QString* parts[] = {
        &a.irszam, &a.varos, &a.kerulet, &a.cimnev, &a.jelleg, &a.hazszam, &a.epulet, &a.lepcsohaz, &a.szint, &a.ajto};
    for (int i = 0; i < 10; ++i)
        *parts[i] = text(q, first + i);
    return a;
}

// The range condition, values bound: issue dates compared as the program's date texts,
// invoice numbers as texts, byte by byte, bounds included. Seed headers never qualify.
QString condition(const Options& o, QVariantList& params)
{
    // The two values fill the two placeholders of either range, lower bound first.
    params << o.from << o.to;
    // The first ten characters of DATUM with '-' turned into '.' make a stored "2020-07-01…"
    // compare as "2020.07.01"; a null DATUM is compared as empty text.
    const QString range = o.range == Range::Datum
        ? QStringLiteral("replace(substr(COALESCE(DATUM, ''), 1, 10), '-', '.') BETWEEN ? AND ?")
        : QStringLiteral("KOD BETWEEN ? AND ?");
    return QStringLiteral(" WHERE ") + range + QStringLiteral(" AND ") + InvoiceKind::notSeed();
}

// Throws a DbError naming the first missing table before any query touches it; count and therefore
// run stop there.
void requireTables(const Tables& t)
{
    auto& d = db::Database::instance();
    for (const QString& name : {t.header, t.items})
        if (!d.tableExists(name))
            throw db::DbError(QStringLiteral("A(z) %1 tábla nincs az adatbázisban.").arg(name));
}

// The issuer: the first row of `system`.
struct Issuer {
    Party party;
    QString euadoszam;
};

// With no row in `system`, every issuer field stays empty and the export still goes on; columns 4
// to 13 are the issuer's ten address parts.
Issuer readIssuer()
{
    QSqlQuery q = db::Database::instance().exec(
        QStringLiteral("SELECT ADOSZAM, euadoszam, TULAJDONOS, TULAJDON1, IRSZAM, VAROS, r_kerulet, r_cimnev, r_jelleg,"
                       " r_hazszam, r_epulet, r_lepcsohaz, r_szint, r_ajto FROM \"system\" ORDER BY id LIMIT 1"));
    Issuer i;
    if (!db::nextRow(q))
        return i;
    i.party.adoszam = text(q, 0);
    i.euadoszam = text(q, 1);
    i.party.nev = joinedName(text(q, 2), text(q, 3));
    i.party.cim = addressOf(q, 4);
    return i;
}

// Columns of the header query, in this order.
enum Head {
    // Each value is a column index into kHeadColumns (hKerulet is 14), so the two must be changed
    // together.
    hKOD,
    hKodHosszu,
    hSTORNO,
    hDATUM,
    hTELJ_DAT,
    hFIZ_HAT,
    hFIZMOD,
    hARFOLYAM,
    hAVKOD,
    hAVNEV1,
    hAVNEV2,
    hAVADOSZAM,
    hAVIRSZAM,
    hAVVAROS,
    hKerulet // then the other eight address parts
};
// AVIRSZAM through r_ajto are the last ten columns (12 to 21), which is what addressOf(h,
// hAVIRSZAM) reads.
const QString kHeadColumns =
    QStringLiteral("KOD, kod_hosszu, STORNO, DATUM, TELJ_DAT, FIZ_HAT, FIZMOD, ARFOLYAM, AVKOD, AVNEV1, AVNEV2, AVADOSZAM,"
                   " AVIRSZAM, AVVAROS, r_kerulet, r_cimnev, r_jelleg, r_hazszam, r_epulet, r_lepcsohaz, r_szint, r_ajto");

// The buyer as the invoice was issued: the header's own copy of the customer. Only a header
// that holds no buyer at all (rows written by hand or by an older program) takes the
// customer register's current data, found by the buyer code.
class Buyers {
public:
    // Both lookups are prepared once and reused for every header; each takes the lowest-id match,
    // case-insensitively, and the prefix lookup compares the first avkod.size() characters of KOD.
    Buyers()
        : exact_(
            prepared(QStringLiteral("SELECT %1 FROM ugyfelek WHERE KOD = ? COLLATE NOCASE ORDER BY id LIMIT 1").arg(kColumns))),
          prefix_(prepared(QStringLiteral("SELECT %1 FROM ugyfelek WHERE substr(KOD, 1, ?) = ? COLLATE NOCASE"
                                          " ORDER BY id LIMIT 1")
                               .arg(kColumns)))
    {
    }

    // The header's own copy is used when either name line has text or when there is no buyer code.
    // Only blank names with a code go to the register: first an exact code match, then a prefix
    // one. With code "AB1", for example, a customer "ab123" matches by prefix. If neither lookup
    // finds a row, the Party stays empty.
    Party of(const QSqlQuery& h)
    {
        Party p;
        const QString avnev1 = text(h, hAVNEV1), avnev2 = text(h, hAVNEV2);
        const QString avkod = text(h, hAVKOD).trimmed();
        if (!avnev1.trimmed().isEmpty() || !avnev2.trimmed().isEmpty() || avkod.isEmpty()) {
            p.adoszam = text(h, hAVADOSZAM);
            p.nev = joinedName(avnev1, avnev2);
            p.cim = addressOf(h, hAVIRSZAM);
            return p;
        }
        QSqlQuery* found = &exact_;
        exportqueries::run(exact_, {avkod});
        if (!db::nextRow(exact_)) {
            exportqueries::run(prefix_, {avkod.size(), avkod});
            found = db::nextRow(prefix_) ? &prefix_ : nullptr;
        }
        if (found) {
            p.adoszam = text(*found, 0);
            p.nev = joinedName(text(*found, 1), text(*found, 2));
            p.cim = addressOf(*found, 3);
            // Releases the active result so the next header's lookup starts on a fresh run of the
            // query.
            found->finish();
        }
        return p;
    }

private:
    // Tax number, the two name lines, then the ten address parts from column 3, matching
    // addressOf(*found, 3).
    static inline const QString kColumns =
        QStringLiteral("ADOSZAM, NEV1, NEV2, IRSZAM, VAROS, r_kerulet, r_cimnev, r_jelleg, r_hazszam, r_epulet, r_lepcsohaz,"
                       " r_szint, r_ajto");
    QSqlQuery exact_;
    QSqlQuery prefix_;
};

// Net, VAT and gross per rate, summed from the items at the stored unit price.
struct Sums {
    // Only these five rates are summed; add compares the item's rate exactly, so an item with any
    // other rate is still written as a line but adds nothing to the summary.
    static constexpr std::array<int, 5> kRates{0, 5, 12, 18, 27};
    std::array<double, 5> net{}, vat{}, gross{};

    void add(double afa, double v)
    {
        for (size_t i = 0; i < kRates.size(); ++i) {
            if (afa == kRates[i]) {
                net[i] += v;
                // Example: v 1000 at rate 27 adds 270 to the VAT and 1270 to the gross.
                vat[i] += afa * (v / 100);
                gross[i] += (afa / 100 + 1) * v;
                return;
            }
        }
    }
    static double total(const std::array<double, 5>& b)
    {
        double s = 0;
        for (double x : b)
            s += x;
        // Each column is summed and then rounded half-even to two decimals; a sum of 0.125 becomes
        // 12.5 hundredths, then 12, so 0.12.
        return roundHalfEven(s * 100) / 100;
    }
};

// The item columns are, by index, NEV, KESZLET, MEGYSEG, EGYSEGAR and AFA, as selected in run;
// every amount is multiplied by the invoice's rate, so it is written in forint.
void writeItem(XmlFileWriter& w, const QSqlQuery& item, double rate, Sums& sums)
{
    const double menny = item.value(1).toDouble();
    const double egysegar = item.value(3).toDouble();
    const double afa = item.value(4).toDouble();
    // The lines show the unit price rounded to fillér; the sums use the stored one.
    const double u = roundHalfEven(egysegar * 100) / 100;
    w.line(QLatin1StringView("<termek_szolgaltatas_tetelek>"));
    w.element(QLatin1StringView("termeknev"), text(item, 0));
    w.element(QLatin1StringView("menny"), general(menny));
    w.element(QLatin1StringView("mertekegys"), text(item, 2));
    w.element(QLatin1StringView("nettoar"), SzamlaXml::nck(menny * u * rate));
    w.element(QLatin1StringView("nettoegysar"), SzamlaXml::nck(u * rate));
    w.element(QLatin1StringView("adokulcs"), general(afa));
    w.element(QLatin1StringView("adoertek"), SzamlaXml::nck(afa * (menny * u / 100) * rate));
    w.element(QLatin1StringView("bruttoar"), SzamlaXml::nck((afa + 100) * (menny * u / 100) * rate));
    w.line(QLatin1StringView("</termek_szolgaltatas_tetelek>"));
    // Because the sums use the stored price, the summary can differ from the total of the written
    // line values by these roundings.
    sums.add(afa, menny * egysegar * rate);
}

// Rates whose net sum is zero get no block, and a blank line goes before every rate block except
// the 0 % one. The grand totals are rounded by Sums::total, while the per-rate values are passed
// to SzamlaXml::nck as summed.
void writeSummary(XmlFileWriter& w, const Sums& s)
{
    w.emptyLine();
    w.line(QLatin1StringView("<osszesites>"));
    w.emptyLine();
    for (size_t i = 0; i < Sums::kRates.size(); ++i) {
        if (s.net[i] == 0)
            continue;
        if (Sums::kRates[i] != 0)
            w.emptyLine();
        w.line(QLatin1StringView("<afarovat>"));
        w.element(QLatin1StringView("nettoar"), SzamlaXml::nck(s.net[i]));
        w.element(QLatin1StringView("adokulcs"), QString::number(Sums::kRates[i]));
        w.element(QLatin1StringView("adoertek"), SzamlaXml::nck(s.vat[i]));
        w.element(QLatin1StringView("bruttoar"), SzamlaXml::nck(s.gross[i]));
        w.line(QLatin1StringView("</afarovat>"));
    }
    w.emptyLine();
    w.line(QLatin1StringView("<vegosszeg>"));
    w.element(QLatin1StringView("nettoarossz"), SzamlaXml::nck(Sums::total(s.net)));
    w.element(QLatin1StringView("afaertekossz"), SzamlaXml::nck(Sums::total(s.vat)));
    w.element(QLatin1StringView("bruttoarossz"), SzamlaXml::nck(Sums::total(s.gross)));
    w.line(QLatin1StringView("<afa_tartalom>0</afa_tartalom>"));
    w.line(QLatin1StringView("</vegosszeg>"));
    w.emptyLine();
    w.line(QLatin1StringView("</osszesites>"));
}

// The file's own head: the export date, the number of invoices, the first and last of them.
void writeFileHead(XmlFileWriter& w, const Options& o, int total, const QString& from, const QVariantList& params)
{
    // The first and last invoice are taken by id from the same FROM and WHERE text and parameters
    // as the header walk, so they match the first and last record written; run only calls this
    // when the count is above zero.
    auto& d = db::Database::instance();
    QSqlQuery first = d.exec(QStringLiteral("SELECT DATUM, kod_hosszu") + from + QStringLiteral(" ORDER BY id LIMIT 1"), params);
    db::nextRow(first);
    QSqlQuery last =
        d.exec(QStringLiteral("SELECT DATUM, kod_hosszu") + from + QStringLiteral(" ORDER BY id DESC LIMIT 1"), params);
    db::nextRow(last);
    w.line(QLatin1StringView("<?xml version=\"1.0\" encoding=\"utf-8\" ?>"));
    w.line(QLatin1StringView("<szamlak xmlns=\"http://schemas.nav.gov.hu/2013/szamla\""
                             " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"));
    // dtcText takes characters 0–3, 5–6 and 8–9, so "2020.07.01" is written as "2020-07-01".
    w.element(QLatin1StringView("export_datuma"), dtcText(o.exportDate));
    w.element(QLatin1StringView("export_szla_db"), QString::number(total));
    w.element(QLatin1StringView("kezdo_ido"), dtc(first.value(0)));
    w.element(QLatin1StringView("zaro_ido"), dtc(last.value(0)));
    w.element(QLatin1StringView("kezdo_szla_szam"), text(first, 1));
    w.element(QLatin1StringView("zaro_szla_szam"), text(last, 1));
}

// Number, kind (1 invoice, 3 storno) and dates of one invoice.
void writeInvoiceHead(XmlFileWriter& w, const QSqlQuery& heads, const QString& storno)
{
    w.line(QLatin1StringView(" <fejlec>"));
    w.element(QLatin1StringView("szlasorszam"), text(heads, hKodHosszu));
    // A header whose trimmed STORNO is empty is an invoice (1); any text there makes it a storno
    // (3).
    w.element(QLatin1StringView("szlatipus"), storno.isEmpty() ? QStringLiteral("1") : QStringLiteral("3"));
    w.element(QLatin1StringView("szladatum"), dtc(heads.value(hDATUM)));
    w.element(QLatin1StringView("teljdatum"), dtc(heads.value(hTELJ_DAT)));
    w.line(QLatin1StringView("</fejlec>"));
}

// The EU tax number is written only when it has text. The small-taxpayer flag is always written,
// as true or false. The sole-trader block appears only when the option is set, and repeats the
// issuer's name as ev_neve.
void writeIssuer(XmlFileWriter& w, const Issuer& issuer, const Options& o)
{
    w.line(QLatin1StringView("<szamlakibocsato>"));
    w.element(QLatin1StringView("adoszam"), issuer.party.adoszam);
    if (!issuer.euadoszam.isEmpty())
        w.element(QLatin1StringView("kozadoszam"), issuer.euadoszam);
    w.line(o.kisadozo ? QLatin1StringView("<kisadozo>true</kisadozo>") : QLatin1StringView("<kisadozo>false</kisadozo>"));
    w.element(QLatin1StringView("nev"), issuer.party.nev);
    writeAddress(w, issuer.party.cim);
    if (o.vallalkozo) {
        w.line(QLatin1StringView("<egyeni_vallalkozo>true</egyeni_vallalkozo>"));
        w.element(QLatin1StringView("ev_nyilv_tart_szam"), o.nyilv_szam);
        w.element(QLatin1StringView("ev_neve"), issuer.party.nev);
    }
    w.line(QLatin1StringView("</szamlakibocsato>"));
}

// The buyer's tax number is left out when empty; name and address are always written.
void writeBuyer(XmlFileWriter& w, const Party& buyer)
{
    w.line(QLatin1StringView("<vevo>"));
    if (!buyer.adoszam.isEmpty())
        w.element(QLatin1StringView("adoszam"), buyer.adoszam);
    w.element(QLatin1StringView("nev"), buyer.nev);
    writeAddress(w, buyer.cim);
    w.line(QLatin1StringView("</vevo>"));
}

// The invoice a storno cancels, the clauses, and the optional part: payment and form.
void writeClausesAndPayment(XmlFileWriter& w, const QSqlQuery& heads, const QString& storno, bool fordAdo)
{
    // Only a storno gets the modifying block, carrying the trimmed number of the invoice it
    // cancels.
    if (!storno.isEmpty()) {
        w.emptyLine();
        w.line(QLatin1StringView("<modosito_szla>"));
        w.element(QLatin1StringView("eredeti_sorszam"), storno);
        w.line(QLatin1StringView("</modosito_szla>"));
    }
    w.emptyLine();
    w.line(QLatin1StringView("<zaradekok>"));
    // run sets fordAdo only for the "FAD" kind; otherwise the clauses block is written empty.
    if (fordAdo)
        w.line(QLatin1StringView("<ford_ado>true</ford_ado>"));
    w.line(QLatin1StringView("</zaradekok>"));
    w.emptyLine();
    w.line(QLatin1StringView("<nem_kotelezo>"));
    w.element(QLatin1StringView("fiz_hatarido"), dtc(heads.value(hFIZ_HAT)));
    w.element(QLatin1StringView("fiz_mod"), text(heads, hFIZMOD));
    // The currency is always HUF because writeItem has already converted every amount with the
    // invoice's rate.
    w.line(QLatin1StringView("<penznem>HUF</penznem>"));
    w.element(QLatin1StringView("szla_forma"), QStringLiteral("papír alapon továbbított számla"));
    w.line(QLatin1StringView("</nem_kotelezo>"));
}

} // namespace

// The forint and foreign kinds take their tables from InvoiceKind, while "FAD" and "ESZ" have
// fixed table names; any other code gives nullopt.
std::optional<Tables> tablesOfKind(const QString& code)
{
    if (code == InvoiceKind::forint().code)
        return Tables{InvoiceKind::forint().headerTable, InvoiceKind::forint().itemTable};
    if (code == InvoiceKind::foreign().code)
        return Tables{InvoiceKind::foreign().headerTable, InvoiceKind::foreign().itemTable};
    if (code == QLatin1String("FAD"))
        return Tables{QStringLiteral("mszkifej_fafa"), QStringLiteral("mktet_fafa")};
    if (code == QLatin1String("ESZ"))
        return Tables{QStringLiteral("elolegfej"), QStringLiteral("elolegtet")};
    return std::nullopt;
}

// Characters 1 to 3 of the list text, so "xESZ…" gives "ESZ".
QString kindCodeOf(const QString& listText) { return listText.mid(1, 3); }

// Example: "FAD" gives "nav_export_FAD.xml".
QString fileNameOf(const QString& kindCode) { return QStringLiteral("nav_export_") + kindCode + QStringLiteral(".xml"); }

QString doneText() { return QStringLiteral("Az export file elkészült."); }

QString noneText() { return QStringLiteral("Nincs egyetlen számla sem ami megfelene a paramétereknek"); }

// Uses the same condition as run, so run's total equals the number of headers it walks.
int count(const Options& o)
{
    requireTables(o.tables);
    QVariantList params;
    const QString where = condition(o, params);
    return db::Database::instance()
        .scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(o.tables.header) + where, params)
        .toInt();
}

Outcome run(const Options& o, const Progress& progress)
{
    // A missing table throws here; with no match the writer is never created, so no file is
    // written.
    const int total = count(o);
    if (total == 0)
        return {0, noneText()};

    // The condition is built again so that params holds a fresh from/to pair for the queries
    // below.
    QVariantList params;
    const QString where = condition(o, params);
    const QString from = QStringLiteral(" FROM \"%1\"").arg(o.tables.header) + where;
    const Issuer issuer = readIssuer();
    XmlFileWriter w(o.path);
    writeFileHead(w, o, total, from, params);

    // Ordered by id, as the first and last invoice in the file head are.
    QSqlQuery heads = prepared(QStringLiteral("SELECT ") + kHeadColumns + from + QStringLiteral(" ORDER BY id"));
    exportqueries::run(heads, params);
    // Rerun for each header with its KOD; finish at the end of each invoice releases the result
    // before the next run.
    QSqlQuery items = prepared(
        QStringLiteral("SELECT NEV, KESZLET, MEGYSEG, EGYSEGAR, AFA FROM \"%1\" WHERE KOD = ? ORDER BY id").arg(o.tables.items));
    Buyers buyers;
    const bool fordAdo = o.kindCode == QLatin1String("FAD");
    int done = 0;
    while (db::nextRow(heads)) {
        const double stored = heads.value(hARFOLYAM).toDouble();
        // A null rate reads as 0, and 0 or 1 both mean no conversion; a stored 385.5 multiplies
        // every item amount by 385.5.
        const double rate = stored == 0 || stored == 1 ? 1.0 : stored;
        const QString storno = text(heads, hSTORNO).trimmed();
        w.line(QLatin1StringView("<szamla>"));
        writeInvoiceHead(w, heads, storno);
        writeIssuer(w, issuer, o);
        writeBuyer(w, buyers.of(heads));
        // A fresh Sums for each invoice, so the rate totals never carry over from the previous
        // one.
        Sums sums;
        exportqueries::run(items, {heads.value(hKOD)});
        while (db::nextRow(items))
            writeItem(w, items, rate, sums);
        items.finish();
        writeClausesAndPayment(w, heads, storno, fordAdo);
        writeSummary(w, sums);
        w.line(QLatin1StringView("</szamla>"));
        // The progress callback is optional, and done is counted either way because it is the
        // number returned.
        if (progress)
            progress(++done, total);
        else
            ++done;
    }
    w.line(QLatin1StringView("</szamlak>"));
    // Committed only after the closing root element, once every invoice has been written.
    w.commit();
    return {done, doneText()};
}

} // namespace auditexport
