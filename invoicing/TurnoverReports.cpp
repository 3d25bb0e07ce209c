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
    QString isoFrom, isoAfter;   // forint items: ISO dates, the day after the closing date
    QString from, to;            // foreign-currency items: "yyyy.mm.dd" texts
};

Period periodOf(const Filter& f)
{
    return {f.range.from.toString(QStringLiteral("yyyy-MM-dd")),
            f.range.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd")), period::dateText(f.range.from),
            period::dateText(f.range.to)};
}

// The sums of the period per code, both kinds: quantity, net and gross in forints. Each
// kind is summed by itself first (cheaper than one sort over all items), then the two are
// added up. The code is the buyer's or the product's; an empty code belongs to nobody.
QString sums(const QString& codeColumn, QVariantList& params, const Period& p)
{
    params << p.isoFrom << p.isoAfter << p.from << p.to;
    const InvoiceKind& forint = InvoiceKind::forint();
    const InvoiceKind& foreign = InvoiceKind::foreign();
    return QStringLiteral(
               "SELECT code, SUM(qty) AS qty, SUM(net) AS net, SUM(gross) AS gross FROM ("
               "SELECT %1 AS code, SUM(KESZLET) AS qty, SUM(KESZLET * EGYSEGAR) AS net, "
               "SUM(KESZLET * EGYSEGAR * (1 + AFA / 100.0)) AS gross "
               "FROM %4 WHERE DATUM >= ? AND DATUM < ? AND %1 <> '' GROUP BY %1 "
               "UNION ALL "
               "SELECT t.%1, SUM(t.KESZLET), SUM(h.ARFOLYAM * t.EGYSEGAR * t.KESZLET), "
               "SUM(h.ARFOLYAM * t.EGYSEGAR * t.KESZLET * (1 + t.AFA / 100.0)) "
               "FROM %5 t JOIN %6 h ON h.KOD = t.KOD "
               "WHERE %2 BETWEEN ? AND ? AND %3 AND t.%1 <> '' GROUP BY t.%1) GROUP BY code")
        .arg(codeColumn, kDevDate, devDateValid(), forint.itemTable, foreign.itemTable, foreign.headerTable);
}

} // namespace

Query rowsQuery(Kind kind, const Filter& filter)
{
    Query q;
    const Period p = periodOf(filter);
    if (kind == Kind::Customers) {
        q.sql = QStringLiteral("WITH sums AS (%1) "
                               "SELECT u.KOD, u.NEV1, COALESCE(s.net, 0) AS ertek, COALESCE(s.gross, 0) AS brutto_ertek "
                               "FROM ugyfelek u LEFT JOIN sums s ON s.code = u.KOD ORDER BY u.NEV1, u.KOD")
                    .arg(sums(QStringLiteral("AVKOD"), q.params, p));
    } else {
        q.sql = QStringLiteral("WITH sums AS (%1) "
                               "SELECT c.KOD, c.NEV, c.MEGYSEG, COALESCE(s.qty, 0) AS mennyiseg, "
                               "COALESCE(s.net, 0) AS ERTEK "
                               "FROM cikktorzs c LEFT JOIN sums s ON s.code = c.KOD ORDER BY c.NEV, c.KOD")
                    .arg(sums(QStringLiteral("CIKKSZAM"), q.params, p));
    }
    return q;
}

Skipped skippedItems(const Filter& filter)
{
    const Period p = periodOf(filter);
    QSqlQuery q = db::Database::instance().exec(
        QStringLiteral("SELECT "
                       "SUM(CASE WHEN %1 AND %2 BETWEEN ? AND ? "
                       "AND NOT EXISTS (SELECT 1 FROM %3 h WHERE h.KOD = t.KOD) THEN 1 ELSE 0 END), "
                       "SUM(CASE WHEN %1 THEN 0 ELSE 1 END) "
                       "FROM %4 t")
            .arg(devDateValid(), kDevDate, InvoiceKind::foreign().headerTable, InvoiceKind::foreign().itemTable),
        {p.from, p.to});
    Skipped s;
    if (q.next()) {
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
    periodreports::fillHeader(r, filter.fromText, filter.toText, QStringLiteral("RLreportlabsor"),
                              QStringLiteral("Készült: "));

    const Query q = rowsQuery(kind, filter);
    const Skipped skipped = skippedItems(filter);
    report::ReportObject* header = r.findObject(QStringLiteral("RLfej_nelkul"));
    header->setText(QStringLiteral("Számlafej nélküli devizás tételek, a forgalomban nem szerepelnek: %1 db")
                        .arg(skipped.withoutHeader));
    header->setVisible(skipped.withoutHeader > 0);
    report::ReportObject* date = r.findObject(QStringLiteral("RLhibas_datum"));
    date->setText(QStringLiteral("Hibás dátumú devizás tételek, a forgalomban nem szerepelnek: %1 db")
                      .arg(skipped.badDate));
    date->setVisible(skipped.badDate > 0);

    report::QueryRowSource rows(q.sql, q.params);
    r.setSource(kind == Kind::Customers ? QStringLiteral("ugyfelek") : QStringLiteral("cikktorzs"), &rows);
    return r.prepare();
}

} // namespace turnover
