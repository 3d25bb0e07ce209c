#pragma once
#include "core/routines/PeriodRules.h"
#include "core/report/PreparedReport.h"
#include <QVariantList>
#include <memory>

// The two turnover reports of a period: what each customer bought (net and gross) and
// what was sold of each product (quantity and value). Forint items count as they are,
// foreign-currency items at their invoice's rate; storno items, with their negative
// quantities, reduce the sums. Each line is summed by the database; nothing is written.
namespace turnover {

enum class Kind { Customers, Products };

struct Filter {
    period::Range range;
    QString fromText; // as the period dialog shows them, for the period line
    QString toText;
};

// Foreign-currency items of the period that no sum could take.
struct Skipped {
    int withoutHeader = 0; // their invoice header is missing: no rate
    int badDate = 0;       // their date text is not a date
};

struct Query {
    QString sql;
    QVariantList params;
};
// One row per customer (KOD, NEV1, ertek, brutto_ertek) in name order, or per product
// (KOD, NEV, MEGYSEG, mennyiseg, ERTEK).
Query rowsQuery(Kind kind, const Filter& filter);
Skipped skippedItems(const Filter& filter);

// The report, prepared for the preview. Throws db::DbError or report::LayoutError.
std::shared_ptr<const report::PreparedReport> prepare(Kind kind, const Filter& filter);

} // namespace turnover
