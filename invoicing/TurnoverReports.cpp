#include "invoicing/TurnoverReports.h"
#include "invoicing/PeriodReportHeader.h"
#include "core/db/Database.h"
#include "core/report/Report.h"
#include "invoicing/InvoiceKind.h"
#include <QSqlQuery>

namespace turnover {

namespace {

// The date of a foreign-currency item is a text "yyyy.mm.dd"; older rows may hold ISO text.
const QString kDevDate = QStringLiteral("replace(substr(t.DATUM, 1, 10), '-', '.')");
const QString kDevIso = QStringLiteral("replace(substr(t.DATUM, 1, 10), '.', '-')");
// A date text that names a real day (SQLite would take 2023.02.30 as text).
QString devDateValid() { return QStringLiteral("date(%1, '+0 days') IS %1").arg(kDevIso); }

struct Period {
    QString isoFrom, isoAfter; // forint items: ISO dates, the day after the closing date
    QString from, to;          // foreign-currency items: "yyyy.mm.dd" texts
};

Period periodOf(const Filter& f)
{
    return {f.range.from.toString(QStringLiteral("yyyy-MM-dd")),
            f.range.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd")),
            period::dateText(f.range.from),
            period::dateText(f.range.to)};
}

// Money is summed in whole fillérs. A line counts with the net value its invoice states; a
// gross takes each VAT rate's VAT on the base it belongs to, as the invoice does: for the
// forint items the base of a customer's items of one day at one rate (the items of one
// invoice, unless a customer has more that day), for the foreign-currency ones the base of an
// invoice's items at one rate, converted at its rate as the invoice converts its net and VAT.

// Whole fillérs of an amount already to the fillér (its hundredfold lies within a
// thousandth of a whole number, so ROUND's way with halves never matters).
QString fillers(const QString& amount) { return QStringLiteral("CAST(ROUND((%1) * 100) AS INTEGER)").arg(amount); }

// The sums of the period per code, each kind by itself: quantity, net and (for the customers)
// gross in forints. The forint items are walked in code order along an index that holds the
// summed columns; the register row then adds the two kinds up (one grouping fewer than a union
// of both). The code is the buyer's or the product's; an empty code belongs to nobody.
QString sums(const QString& codeColumn, QVariantList& params, const Period& p, bool gross)
{
    params << p.isoFrom << p.isoAfter << p.from << p.to;
    const InvoiceKind& forint = InvoiceKind::forint();
    const InvoiceKind& foreign = InvoiceKind::foreign();
    const QString where = QStringLiteral("FROM %1 WHERE DATUM >= ? AND DATUM < ? AND %2 <> ''").arg(forint.itemTable, codeColumn);
    const QString whereDev = QStringLiteral("FROM %1 t JOIN %2 h ON h.KOD = t.KOD WHERE %3 BETWEEN ? AND ? AND %4 AND t.%5 <> ''")
                                 .arg(foreign.itemTable, foreign.headerTable, kDevDate, devDateValid(), codeColumn);
    const QString net = QStringLiteral("amount_times(KESZLET, EGYSEGAR)");
    const QString netDev = QStringLiteral("amount_times(t.KESZLET, t.EGYSEGAR)");
    if (!gross) {
        return QStringLiteral("f AS (SELECT %1 AS code, SUM(KESZLET) AS qty, filler_sum(%2) AS net %3 GROUP BY %1), "
                              "d AS (SELECT t.%1 AS code, SUM(t.KESZLET) AS qty, "
                              "filler_sum(amount_times(%4, h.ARFOLYAM)) AS net %5 GROUP BY t.%1)")
            .arg(codeColumn, net, where, netDev, whereDev);
    }
    const QString inForints = QStringLiteral("amount_times(%1 / 100.0, rate)");
    return QStringLiteral("fd AS (SELECT %1 AS code, filler_sum(%2) AS net, vat_sum(%2, AFA) AS vat %3 GROUP BY %1, DATUM), "
                          "f AS (SELECT code, SUM(net) AS net, SUM(net + vat) AS gross FROM fd GROUP BY code), "
                          "di AS (SELECT t.%1 AS code, h.ARFOLYAM AS rate, filler_sum(%4) AS net, vat_sum(%4, t.AFA) AS vat "
                          "%5 GROUP BY t.%1, t.KOD), "
                          "d AS (SELECT code, SUM(%6) AS net, SUM(%6 + %7) AS gross FROM di GROUP BY code)")
        .arg(codeColumn,
             net,
             where,
             netDev,
             whereDev,
             fillers(inForints.arg(QStringLiteral("net"))),
             fillers(inForints.arg(QStringLiteral("vat"))));
}

// A sum of the register row: its forint and foreign-currency parts, 0 when it has none.
// (The register is read whole in one pass and sorted by name: walking its name index
// would look every row up on its own.)
QString both(const char* column) { return QStringLiteral("COALESCE(f.%1, 0) + COALESCE(d.%1, 0)").arg(QLatin1String(column)); }
// The same for money: whole fillérs added, then forints.
QString bothMoney(const char* column) { return QStringLiteral("(%1) / 100.0").arg(both(column)); }

} // namespace

Query rowsQuery(Kind kind, const Filter& filter)
{
    Query q;
    const Period p = periodOf(filter);
    if (kind == Kind::Customers) {
        q.sql = QStringLiteral("WITH %1 "
                               "SELECT u.KOD, u.NEV1, %2 AS ertek, %3 AS brutto_ertek FROM ugyfelek u NOT INDEXED "
                               "LEFT JOIN f ON f.code = u.KOD LEFT JOIN d ON d.code = u.KOD ORDER BY u.NEV1, u.KOD")
                    .arg(sums(QStringLiteral("AVKOD"), q.params, p, true), bothMoney("net"), bothMoney("gross"));
    } else {
        q.sql = QStringLiteral("WITH %1 "
                               "SELECT c.KOD, c.NEV, c.MEGYSEG, %2 AS mennyiseg, %3 AS ERTEK FROM cikktorzs c NOT INDEXED "
                               "LEFT JOIN f ON f.code = c.KOD LEFT JOIN d ON d.code = c.KOD ORDER BY c.NEV, c.KOD")
                    .arg(sums(QStringLiteral("CIKKSZAM"), q.params, p, false), both("qty"), bothMoney("net"));
    }
    return q;
}

Skipped skippedItems(const Filter& filter)
{
    const Period p = periodOf(filter);
    // The items without a header are found by the index first; only they have their date
    // checked (an aggregate reads only the rows the WHERE lets through).
    QSqlQuery q = db::Database::instance().exec(
        QStringLiteral("SELECT "
                       "(SELECT COUNT(CASE WHEN %1 AND %2 BETWEEN ? AND ? THEN 1 END) "
                       "FROM %4 t LEFT JOIN %3 h ON h.KOD = t.KOD WHERE h.KOD IS NULL), "
                       "(SELECT COUNT(*) FROM %4 t WHERE NOT (%1))")
            .arg(devDateValid(), kDevDate, InvoiceKind::foreign().headerTable, InvoiceKind::foreign().itemTable),
        {p.from, p.to});
    Skipped s;
    if (db::nextRow(q)) {
        s.withoutHeader = q.value(0).toInt();
        s.badDate = q.value(1).toInt();
    }
    return s;
}

std::shared_ptr<const report::PreparedReport> prepare(Kind kind, const Filter& filter)
{
    report::Report r;
    r.load(kind == Kind::Customers ? QStringLiteral(":/forms/Tfvevok_forgalma.lrf")
                                   : QStringLiteral(":/forms/Tftermekek_forgalma.lrf"));
    periodreports::fillHeader(r, filter.fromText, filter.toText, QStringLiteral("RLreportlabsor"), QStringLiteral("Készült: "));

    const Query q = rowsQuery(kind, filter);
    const Skipped skipped = skippedItems(filter);
    report::ReportObject* header = r.findObject(QStringLiteral("RLfej_nelkul"));
    header->setText(
        QStringLiteral("Számlafej nélküli devizás tételek, a forgalomban nem szerepelnek: %1 db").arg(skipped.withoutHeader));
    header->setVisible(skipped.withoutHeader > 0);
    report::ReportObject* date = r.findObject(QStringLiteral("RLhibas_datum"));
    date->setText(QStringLiteral("Hibás dátumú devizás tételek, a forgalomban nem szerepelnek: %1 db").arg(skipped.badDate));
    date->setVisible(skipped.badDate > 0);

    report::QueryRowSource rows(q.sql, q.params);
    r.setSource(kind == Kind::Customers ? QStringLiteral("ugyfelek") : QStringLiteral("cikktorzs"), &rows);
    return r.prepare();
}

} // namespace turnover
