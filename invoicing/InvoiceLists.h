#pragma once
#include "core/routines/PeriodRules.h"
#include "invoicing/InvoiceKind.h"
#include "core/report/PreparedReport.h"
#include <QString>
#include <memory>

// The six invoice lists: forint and foreign-currency invoices, all of a period by issue
// date, all by completion date, and the unpaid ones by issue date. One description per
// kind; the lists read and never write.
namespace invoicelists {

enum class Kind { Issued, Completed, Unpaid, IssuedDeviza, CompletedDeviza, UnpaidDeviza };

struct ListKind {
    Kind kind;
    const char* window;     // the window's name, also the preview's object name
    const char* dateColumn; // the filtered date
    bool unpaid;
    bool deviza; // amounts converted to forints with the invoice's rate
    QString title;
    QString filterLine;
    QString dateHeading;   // heading of the column after "Kelte"
    const char* shownDate; // TELJ_DAT or FIZ_HAT

    const InvoiceKind& invoices() const { return deviza ? InvoiceKind::foreign() : InvoiceKind::forint(); }
};

const ListKind& listKind(Kind kind);

// What the period dialog gives the lists.
struct Filter {
    period::Range range;
    QString fromText; // as the dialog shows them, for the period line
    QString toText;
    QString customer; // "00012 Vevő Kft." or empty; the code is its first five characters
};

// The list, prepared for the preview. Throws db::DbError or report::LayoutError.
std::shared_ptr<const report::PreparedReport> prepare(Kind kind, const Filter& filter);

// The list's SELECT and its bound values (the benchmark compares against it).
struct Query {
    QString sql;
    QVariantList params;
};
Query rowsQuery(Kind kind, const Filter& filter);

} // namespace invoicelists
