#include "invoicing/InvoiceLists.h"
#include "invoicing/PeriodReportHeader.h"
#include "core/db/Database.h"
#include "core/report/Report.h"
#include "core/base/Rounding.h"
#include <QSqlQuery>

namespace invoicelists {

using periodreports::setText;

namespace {

const QString kIssuedTitle = QStringLiteral("Kiállitott számlák listája növekvő sorrendben");
const QString kUnpaidTitle = QStringLiteral("Kifizetetlen számlák listája növekvő sorrendben");
const QString kIssuedTitleDev = QStringLiteral("Kiállitott devizás számlák listája növekvő sorrendben");
const QString kUnpaidTitleDev = QStringLiteral("Kifizetetlen devizás számlák listája növekvő sorrendben");
const QString kByIssue = QStringLiteral("( számla kelte szerint szűrve )");
const QString kByCompletion = QStringLiteral("( teljesítés dátuma szerint szűrve )");
const QString kTelj = QStringLiteral("Telj.dátuma");

const ListKind kKinds[] = {
    {Kind::Issued, "Tfpszamlaknyom", "DATUM", false, false, kIssuedTitle, kByIssue, kTelj, "TELJ_DAT"},
    {Kind::Completed, "Tfpszamlaknyom_teljdat", "TELJ_DAT", false, false, kIssuedTitle, kByCompletion, kTelj, "TELJ_DAT"},
    {Kind::Unpaid,
     "Tfpszamlaknyom_kifizetetlen",
     "DATUM",
     true,
     false,
     kUnpaidTitle,
     kByIssue,
     QStringLiteral("Fiz.határidő"),
     "FIZ_HAT"},
    {Kind::IssuedDeviza, "Tfpszamlaknyom_dev", "DATUM", false, true, kIssuedTitleDev, kByIssue, kTelj, "TELJ_DAT"},
    {Kind::CompletedDeviza,
     "Tfpszamlaknyom_teljdat_dev",
     "TELJ_DAT",
     false,
     true,
     kIssuedTitleDev,
     kByCompletion,
     kTelj,
     "TELJ_DAT"},
    {Kind::UnpaidDeviza,
     "Tfpszamlaknyom_kifizetetlen_dev",
     "DATUM",
     true,
     true,
     kUnpaidTitleDev,
     kByIssue,
     QStringLiteral("Fiz.hat."),
     "FIZ_HAT"},
};

const QString kDetailMask = QStringLiteral("### ### ### ##0.00 Ft");
const QString kDetailMaskDev = QStringLiteral("### ### ### ##0.00");

// Amounts as the list shows them: forint lists their own, foreign-currency lists the
// forint equivalents at the invoice's rate, as the invoice prints them (the gross is the
// equivalents of its net and VAT added).
QString amount(const ListKind& k, const char* column)
{
    if (!k.deviza)
        return QLatin1String(column);
    if (qstrcmp(column, "MINDOSSZESEN") == 0)
        return QStringLiteral("(amount_times(SZAMLFT, ARFOLYAM) + amount_times(AFA_ERTEK, ARFOLYAM))");
    return QStringLiteral("amount_times(%1, ARFOLYAM)").arg(QLatin1String(column));
}

// A sum of the list: the rows' amounts as they are shown, added up in whole fillérs.
double sumOf(const QVariant& fillers) { return Decimal::whole(fillers.toLongLong()).percent().toDouble(); }

// The WHERE clause shared by the rows and the sums. Names come from the kind's
// description only; every value is bound.
QString where(const ListKind& k, const Filter& f, QVariantList& params)
{
    const QString date = QLatin1String(k.dateColumn);
    // Dates are stored as ISO text, with or without a time: the day after the closing
    // date bounds the period from above.
    QString w = QStringLiteral(" WHERE %1 >= ? AND %1 < ?").arg(date);
    params << f.range.from.toString(QStringLiteral("yyyy-MM-dd")) << f.range.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    // A seed header (year change, starting serials) has a number and nothing else.
    w += QStringLiteral(" AND ") + InvoiceKind::notSeed();
    if (!f.customer.isEmpty()) {
        w += QStringLiteral(" AND AVKOD = ?");
        params << f.customer.left(5).trimmed();
    }
    // Unpaid: no payment date, or one before the year 2000 (an empty date of old files).
    if (k.unpaid)
        w += QStringLiteral(" AND (TELJESITVE IS NULL OR TELJESITVE = '' OR TELJESITVE < '2000')");
    return w;
}

QString shownDate(const char* column)
{
    return QStringLiteral("replace(substr(%1, 1, 10), '-', '.')").arg(QLatin1String(column));
}

} // namespace

const ListKind& listKind(Kind kind) { return kKinds[int(kind)]; }

Query rowsQuery(Kind kind, const Filter& filter)
{
    const ListKind& k = listKind(kind);
    Query q;
    q.sql = QStringLiteral("SELECT COALESCE(NULLIF(kod_hosszu, ''), KOD) AS kod_hosszu, AVKOD, AVNEV1, FIZMOD, "
                           "%1 AS brutto, %2 AS afa, %3 AS devizakod, %4 AS DATUM, %5 AS datum2 FROM %6")
                .arg(amount(k, "MINDOSSZESEN"),
                     amount(k, "AFA_ERTEK"),
                     k.deviza ? QStringLiteral("DEVIZAKOD") : QStringLiteral("''"),
                     shownDate("DATUM"),
                     shownDate(k.shownDate),
                     k.invoices().headerTable);
    q.sql += where(k, filter, q.params) + QStringLiteral(" ORDER BY KOD");
    return q;
}

std::shared_ptr<const report::PreparedReport> prepare(Kind kind, const Filter& filter)
{
    const ListKind& k = listKind(kind);
    report::Report r;
    r.load(QStringLiteral(":/forms/Tfpszamlaknyom.lrf"));

    periodreports::fillHeader(r, filter.fromText, filter.toText, QStringLiteral("lablec_sor"), QString());
    setText(r, QStringLiteral("RLcim"), k.title);
    setText(r, QStringLiteral("RLszuro"), k.filterLine);
    setText(r, QStringLiteral("RLszurosor"), filter.customer.trimmed());
    setText(r, QStringLiteral("RLdatumfej"), k.dateHeading);
    if (!k.deviza) {
        // Without the currency column the customer's name takes its room.
        r.findObject(QStringLiteral("RLdevfej"))->setVisible(false);
        r.findObject(QStringLiteral("RLdev"))->setVisible(false);
        for (const char* name : {"RLvevofej", "RLvevo"}) {
            report::ReportObject* o = r.findObject(QLatin1String(name));
            o->setSize(o->rect.width() + r.findObject(QStringLiteral("RLdev"))->rect.width(), o->rect.height());
        }
    }
    for (const char* name : {"RLbrutto", "RLafa"})
        r.findObject(QLatin1String(name))->mask = k.deviza ? kDetailMaskDev : kDetailMask;

    // The sums, added up by the database over the same rows.
    QVariantList params;
    const QString sumsSql =
        QStringLiteral("SELECT filler_sum(%1), filler_sum(%2), filler_sum(%3) FROM %4")
            .arg(amount(k, "AFA_ERTEK"), amount(k, "SZAMLFT"), amount(k, "MINDOSSZESEN"), k.invoices().headerTable)
        + where(k, filter, params);
    QSqlQuery sums = db::Database::instance().exec(sumsSql, params);
    db::nextRow(sums);
    // Figures of the report, not texts: they print whole or not at all.
    report::MapRowSource total({{{QStringLiteral("afa"), sumOf(sums.value(0))},
                                 {QStringLiteral("netto"), sumOf(sums.value(1))},
                                 {QStringLiteral("brutto"), sumOf(sums.value(2))}}});
    r.setSource(QStringLiteral("osszesen"), &total);

    const Query q = rowsQuery(kind, filter);
    report::QueryRowSource rows(q.sql, q.params);
    r.setSource(QStringLiteral("szamlak"), &rows);
    return r.prepare();
}

} // namespace invoicelists
