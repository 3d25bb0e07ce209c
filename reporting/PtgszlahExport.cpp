/*
 * Builds the PTGSZLAH form file in two passes over a work table. fill copies the headers that the
 * period and payment filter accept from the forint and foreign-currency tables into bizfej_work,
 * converting amounts to forints where a rate applies. writeTo first counts the pages with a Pager
 * and writes the cover with that count. It then walks the same rows with a fresh Pager, writing a
 * page header whenever a page opens and seven fields per row. pageCount and kRows both order by
 * datumkod, id, so both Pagers see the same dates in the same order and the cover's count matches
 * the pages written.
 */
#include "reporting/PtgszlahExport.h"
#include "reporting/ExportQueries.h"
#include "reporting/XmlFileWriter.h"
#include "core/db/Database.h"
#include "core/db/Record.h"
#include "core/routines/Routines.h"
#include "invoicing/InvoiceKind.h"
#include <cmath>

namespace ptgszlah {

namespace {

using exportqueries::prepared;
using exportqueries::text;

// The text of one field of a declarant row; a null reader gives empty text, so a missing row
// leaves its form fields blank.
QString of(const db::FieldReader* r, const char* field)
{
    return r ? r->value(QString::fromLatin1(field)).toString() : QString();
}

// The program's date text of a stored date; empty when there is none.
QString shownDate(const QVariant& stored)
{
    // A null or unparsable value gives an invalid date and so empty text; rows with such dates
    // still page together under that empty text.
    const QDate d = db::parseDate(stored);
    return d.isValid() ? dateText(d) : QString();
}

// The paging rule: a new page for a new issue date, and after 30 rows.
class Pager {
public:
    // True when this row opens a page after the first.
    bool next(const QString& date)
    {
        // The first row only records its date: page 1 is already open, so no header is due for it.
        if (!started_) {
            started_ = true;
            date_ = date;
        }
        bool opened = false;
        // A change of date opens a page and restarts the row count whatever it was; since row_ is
        // reset first, a date change on a full page opens one page, not two.
        if (date != date_) {
            ++page_;
            date_ = date;
            row_ = 0;
            opened = true;
        }
        // The 31st row of one date opens the next page: rows 1..30 sit on page 1, then row_ is 30
        // on the 31st call, so page becomes 2 and that row becomes row 1 of it.
        if (row_ == kRowsPerPage) {
            ++page_;
            row_ = 0;
            opened = true;
        }
        ++row_;
        return opened;
    }
    int page() const { return page_; }
    int row() const { return row_; }
    bool started() const { return started_; }

private:
    // Pages of rows only; the cover is not counted here, which is why pageCount adds one.
    int page_ = 1;
    int row_ = 0;
    bool started_ = false;
    QString date_;
};

// writeTo reads these columns by index: 0 datum, 1 kod_hosszu, 2 storno, 3 avnev, 4 avirszam, 5
// r_varos, 6 avcim, 7 szamlft, 8 afa_ertek. The ordering must stay that of pageCount's query.
const QString kRows = QStringLiteral("SELECT datum, kod_hosszu, storno, avnev, avirszam, r_varos, avcim, szamlft,"
                                     " afa_ertek FROM bizfej_work ORDER BY datumkod, id");

void pageHeader(XmlFileWriter& w, int page, const QString& date, const Declarants& d)
{
    // Every field code of a page starts with "0B" followed by nullakkal_kiegeszit(page, 4);
    // writeTo extends the same prefix for the page's rows.
    const QString p = QStringLiteral("0B") + nullakkal_kiegeszit(page, 4);
    w.field(p + QStringLiteral("B001A"), datumvagas(date));
    w.field(p + QStringLiteral("B002A"), QString::number(page));
    w.field(p + QStringLiteral("B003A"), of(d.system, "ADOSZAM"));
    w.field(p + QStringLiteral("B006A"), of(d.system, "TULAJDONOS"));
    static const std::pair<const char*, const char*> penzatv[] = {{"B005A", "tulajdonos"},
                                                                  {"B007A", "irszam"},
                                                                  {"B008A", "varos"},
                                                                  {"B009A", "r_cimnev"},
                                                                  {"B010A", "r_jelleg"},
                                                                  {"B011A", "r_hazszam"},
                                                                  {"B012A", "r_epulet"},
                                                                  {"B013A", "r_lepcsoha"},
                                                                  {"B014A", "r_szint"},
                                                                  {"B015A", "r_ajto"}};
    // The cash-receiving place's fields B005A..B015A; with no penzatv row they are all written
    // empty.
    for (const auto& [code, field] : penzatv)
        w.field(p + QLatin1String(code), of(d.penzatv, field));
}

void cover(XmlFileWriter& w, const QString& from, const QString& to, int pages, const Declarants& d)
{
    w.line(QLatin1StringView("<?xml version=\"1.0\" encoding=\"utf-8\" ?>"));
    w.line(QLatin1StringView("<nyomtatvanyok xmlns=\"http://www.apeh.hu/abev/nyomtatvanyok/2005/01\">"));
    w.line(QLatin1StringView("<nyomtatvany>"));
    w.line(QLatin1StringView("<nyomtatvanyinformacio>"));
    w.line(QLatin1StringView("<nyomtatvanyazonosito>PTGSZLAH</nyomtatvanyazonosito>"));
    w.line(QLatin1StringView("<nyomtatvanyverzio>2.0</nyomtatvanyverzio>"));
    w.line(QLatin1StringView("<adozo>"));
    // The name joins the two taxpayer fields, each trimmed and the result trimmed again, so an
    // empty second part leaves no trailing space.
    w.element(QLatin1StringView("nev"),
              (of(d.system, "TULAJDONOS").trimmed() + QLatin1Char(' ') + of(d.system, "TULAJDON1").trimmed()).trimmed());
    w.element(QLatin1StringView("adoszam"), of(d.system, "ADOSZAM"));
    w.line(QLatin1StringView("</adozo>"));
    w.line(QLatin1StringView("<idoszak>"));
    w.element(QLatin1StringView("tol"), datumvagas(from));
    w.element(QLatin1StringView("ig"), datumvagas(to));
    w.line(QLatin1StringView("</idoszak>"));
    w.line(QLatin1StringView("</nyomtatvanyinformacio>"));
    // The fields element stays open: writeTo appends the page headers and rows, then closes it
    // together with the form.
    w.line(QLatin1StringView("<mezok>"));

    const auto f = [&w](const char* code, const QString& value) { w.field(QString::fromLatin1(code), value); };
    f("0A0001C001A", of(d.system, "ADOSZAM"));
    f("0A0001C004A", of(d.system, "TULAJDONOS"));
    f("0A0001C005A", {});
    f("0A0001C006A", {});
    static const std::pair<const char*, const char*> own[] = {{"0A0001C007A", "IRSZAM"},
                                                              {"0A0001C008A", "VAROS"},
                                                              {"0A0001C009A", "r_cimnev"},
                                                              {"0A0001C010A", "r_jelleg"},
                                                              {"0A0001C011A", "r_hazszam"},
                                                              {"0A0001C012A", "r_epulet"},
                                                              {"0A0001C013A", "r_lepcsohaz"},
                                                              {"0A0001C014A", "r_szint"},
                                                              {"0A0001C015A", "r_ajto"}};
    for (const auto& [code, field] : own)
        f(code, of(d.system, field));
    f("0A0001C016A", {});
    f("0A0001C017A", {});
    // Mailing address and contact come from the ptgszla row, not from the taxpayer row used above.
    static const std::pair<const char*, const char*> mailing[] = {{"0A0001C018A", "irszam"},
                                                                  {"0A0001C019A", "varos"},
                                                                  {"0A0001C020A", "r_cimnev"},
                                                                  {"0A0001C021A", "r_jelleg"},
                                                                  {"0A0001C022A", "r_hazszam"},
                                                                  {"0A0001C023A", "r_epulet"},
                                                                  {"0A0001C024A", "r_lepcsoha"},
                                                                  {"0A0001C025A", "r_szint"},
                                                                  {"0A0001C026A", "r_ajto"},
                                                                  {"0A0001C027A", "ugyintezo"},
                                                                  {"0A0001C028A", "telefon"}};
    for (const auto& [code, field] : mailing)
        f(code, of(d.ptgszla, field));
    f("0A0001D001A", datumvagas(from));
    f("0A0001D002A", datumvagas(to));
    // The page count includes the cover, as pageCount reckons it.
    f("0A0001D005A", QString::number(pages));
}

// Forints with the fraction dropped toward zero; a product of a rate that lands a hair
// below a whole forint in binary still counts as that forint.
qint64 wholeForints(double v) { return qint64(std::trunc(v + std::copysign(1e-6, v))); }

} // namespace

QStringList monthItems()
{
    return {QStringLiteral("01 Január"),
            QStringLiteral("02 Február"),
            QStringLiteral("03 Március"),
            QStringLiteral("04 Április "),
            QStringLiteral("05 Május"),
            QStringLiteral("06 Június"),
            QStringLiteral("07 Július"),
            QStringLiteral("08 Augusztus"),
            QStringLiteral("09 Szeptember"),
            QStringLiteral("10 Október"),
            QStringLiteral("11 November"),
            QStringLiteral("12 December"),
            QString()};
}

// accepts recognises these texts by their letters: "Nem" at the start, "K" at the start, and "tut"
// from the second character for "Átutalás".
QStringList paymentItems() { return {QStringLiteral("Nem érdekes"), QStringLiteral("Készpénz"), QStringLiteral("Átutalás")}; }

QString fileNameOf(const QString& lastDayText)
{
    // From position 5 it takes three characters, the month and the separator after it, which
    // supplies the dot: "2020.07.31" gives "2020" + "07.", hence "ptgszlah202007.xml".
    return QStringLiteral("ptgszlah") + lastDayText.mid(0, 4) + lastDayText.mid(5, 3) + QStringLiteral("xml");
}

QString datumvagas(const QString& t) { return t.mid(0, 4) + t.mid(5, 2) + t.mid(8, 2); }

bool accepts(const QString& filter, const QString& from, const QString& to, const QString& dateText, const QString& fizmod)
{
    // Text comparison follows date order for the fixed-width, year-first date text; an empty date
    // sorts before any non-empty from and so falls outside the period.
    const bool inPeriod = from.compare(dateText) <= 0 && dateText.compare(to) <= 0;
    if (filter.left(3) == QLatin1String("Nem"))
        return inPeriod;
    if (filter.left(1) == QLatin1String("K"))
        return inPeriod && fizmod.startsWith(QLatin1Char('K'));
    // Transfer is matched by the letters "tut" after the first character, on both the filter and
    // the payment method, so the first letter itself is never compared.
    if (filter.mid(1, 3) == QLatin1String("tut"))
        return inPeriod && fizmod.mid(1, 3) == QLatin1String("tut");
    return true;
}

bool workTablesExist()
{
    auto& d = db::Database::instance();
    return d.tableExists(QStringLiteral("bizfej_work")) && d.tableExists(QStringLiteral("system_ptgszla"))
        && d.tableExists(QStringLiteral("system_penzatv"));
}

QString missingTablesText()
{
    return QStringLiteral("A PTGSZLAH munkatáblák még nem készültek el. Előbb futtassa a Special menü "
                          "„PTGSZLA adatbázis előállitása” parancsát.");
}

int fill(const QString& filter, const QString& from, const QString& to, const Progress& progress)
{
    auto& d = db::Database::instance();
    db::Transaction tx;
    // The work table is emptied on every fill, so rows from an earlier period never mix with the
    // new ones.
    d.exec(QStringLiteral("DELETE FROM bizfej_work;"));
    // The last four columns are stored as constant zeros for every row.
    QSqlQuery insert = prepared(
        QStringLiteral("INSERT INTO bizfej_work (kod, datumkod, datum, avkod, devizakod, arfolyam, kod_hosszu, storno, szamlft,"
                       " afa_ertek, avnev, avirszam, avcim, r_varos, egyedivevo, potl_nkell, f_kod, szuro)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0)"));
    int written = 0;
    // Forint headers are inserted first, then foreign-currency ones; insertion order decides the
    // id tie-break in the later datumkod, id ordering.
    for (const InvoiceKind* kind : {&InvoiceKind::forint(), &InvoiceKind::foreign()}) {
        const QString& table = kind->headerTable;
        // Only header rows admitted by the InvoiceKind::notSeed() condition are read, in KOD
        // order.
        QSqlQuery h = d.exec(QStringLiteral("SELECT KOD, DATUM, AVKOD, AVNEV1, AVNEV2, AVIRSZAM, r_varos, AVCIM,"
                                            " kod_hosszu, STORNO, SZAMLFT, AFA_ERTEK, devizakod, arfolyam, FIZMOD"
                                            " FROM \"%1\" WHERE %2 ORDER BY KOD, id")
                                 .arg(table, InvoiceKind::notSeed()));
        while (db::nextRow(h)) {
            const QString kod = text(h, 0);
            const QDate datum = db::parseDate(h.value(1));
            // An unparsable date gives empty text: accepts then rejects the header unless from is
            // empty, and its datum column would be stored as NULL.
            const QString t = datum.isValid() ? dateText(datum) : QString();
            if (!accepts(filter, from, to, t, text(h, 14)))
                continue;
            if (progress)
                progress(table + QLatin1Char(' ') + kod);
            const double rate = h.value(13).toDouble();
            // A rate of 0 or 1 means no conversion; any other rate multiplies net and VAT into
            // forints, so net 100 and VAT 27 at rate 400 are stored as 40000 and 10800.
            const double factor = rate == 0 || rate == 1 ? 1.0 : rate;
            // A missing currency code is stored as HUF.
            const QString devizakod = text(h, 12);
            // Values follow the INSERT's column order. datumkod is the date text plus KOD
            // ("2020.07.15" + "A12" gives "2020.07.15A12"), the sort key that groups rows by day
            // for paging. avirszam, avcim and r_varos come from header columns 5, 7 and 6.
            const QVariantList values{kod,
                                      t + kod,
                                      datum.isValid() ? QVariant(datum.toString(Qt::ISODate)) : QVariant(),
                                      h.value(2),
                                      devizakod.isEmpty() ? QStringLiteral("HUF") : devizakod,
                                      h.value(13),
                                      h.value(8),
                                      h.value(9),
                                      h.value(10).toDouble() * factor,
                                      h.value(11).toDouble() * factor,
                                      text(h, 3) + QLatin1Char(' ') + text(h, 4),
                                      h.value(5),
                                      h.value(7),
                                      h.value(6)};
            exportqueries::run(insert, values);
            ++written;
        }
    }
    tx.commit();
    return written;
}

int pageCount()
{
    QSqlQuery q = db::Database::instance().exec(QStringLiteral("SELECT datum FROM bizfej_work ORDER BY datumkod, id"));
    Pager pager;
    while (db::nextRow(q))
        pager.next(shownDate(q.value(0)));
    // With rows, page() is the last page of rows and one more counts the cover: 45 rows of one
    // date fill pages 1 and 2, giving 3. With no rows the count is 1, the cover alone.
    return pager.started() ? pager.page() + 1 : 1;
}

namespace {
Outcome writeTo(XmlFileWriter& w, const QString& from, const QString& to, const Declarants& declarants)
{
    Outcome out;
    // The count needs its own pass because the cover, which carries it, is written before any row.
    out.pages = pageCount();
    cover(w, from, to, out.pages, declarants);

    QSqlQuery q = db::Database::instance().exec(kRows);
    Pager pager;
    bool haveRow = db::nextRow(q);
    // Page 1's header is written before the loop with the first row's date (empty when there are
    // no rows); the Pager's first next() opens no page, so this header is not written twice.
    pageHeader(w, 1, haveRow ? shownDate(q.value(0)) : QString(), declarants);
    for (; haveRow; haveRow = db::nextRow(q)) {
        const QString date = shownDate(q.value(0));
        if (pager.next(date))
            pageHeader(w, pager.page(), date, declarants);
        // Row field codes extend the page prefix with "C" and the row number within the page, then
        // add a two-letter column code.
        const QString r =
            QStringLiteral("0B") + nullakkal_kiegeszit(pager.page(), 4) + QLatin1Char('C') + nullakkal_kiegeszit(pager.row(), 4);
        const QString storno = text(q, 2);
        w.field(r + QStringLiteral("AA"), text(q, 1));
        // An empty storno value marks a normal invoice (NOR); any other value marks it MN and is
        // copied into CA.
        w.field(r + QStringLiteral("BA"), storno.isEmpty() ? QStringLiteral("NOR") : QStringLiteral("MN"));
        w.field(r + QStringLiteral("CA"), storno);
        w.field(r + QStringLiteral("DA"), text(q, 3).trimmed());
        w.field(r + QStringLiteral("EA"), text(q, 4) + QLatin1Char(' ') + text(q, 5) + QLatin1Char(' ') + text(q, 6));
        // Always HUF, because fill has already converted foreign amounts into forints.
        w.field(r + QStringLiteral("FA"), QStringLiteral("HUF"));
        // Gross is net plus VAT, truncated toward zero after a 1e-6 nudge away from zero:
        // 1234.9999999 becomes 1235, 1234.7 becomes 1234, and -1234.9999999 becomes -1235.
        w.field(r + QStringLiteral("GA"), QString::number(wholeForints(q.value(7).toDouble() + q.value(8).toDouble())));
        ++out.rows;
    }
    // Closes the fields element that cover opened, then the form and the document, before
    // committing the file.
    w.line(QLatin1StringView("</mezok>"));
    w.line(QLatin1StringView("</nyomtatvany>"));
    w.line(QLatin1StringView("</nyomtatvanyok>"));
    w.commit();
    return out;
}
} // namespace

Outcome write(const QString& path, const QString& from, const QString& to, const Declarants& declarants)
{
    XmlFileWriter w(path);
    return writeTo(w, from, to, declarants);
}

Outcome run(const QString& path, const QString& filter, const QString& from, const QString& to, const Declarants& declarants,
            const Progress& progress)
{
    XmlFileWriter w(path);
    // writeTo then reads the rows that fill has just committed.
    fill(filter, from, to, progress);
    return writeTo(w, from, to, declarants);
}

QString doneText() { return QStringLiteral("Az PTGSZAH export file elkészült."); }

} // namespace ptgszlah
