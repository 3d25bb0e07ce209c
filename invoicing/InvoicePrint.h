#pragma once
#include "core/platform/Outcome.h"
#include "core/report/PreparedReport.h"
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace db {
class Dataset;
class FieldReader;
} // namespace db
struct InvoiceKind;

// Printing and preview of an invoice of either kind: the print row in `ptabla`, the copy labels,
// the filled invoice layout, and the print count that closes the invoice.
class InvoicePrint {
public:
    struct CopyLabel {
        QString sor1;
        QString sor6;
    };
    // The label the next print carries, after `printsMade` prints of `peldanysz` copies.
    static CopyLabel copyLabel(bool leporello, int peldanysz, int printsMade);
    // The "azaz" line: the whole forints in words and the fillér as "NN/100 Ft".
    static QString azaz(double amount);
    static QString stornoLine(const QString& storno);

    // An open invoice that must be reported is not printed before the report closes it.
    static bool mustCloseFirst(const db::Dataset& header);
    // The refusal: a high-value invoice, or a small one that must be reported first.
    static QString mustCloseFirstText(const db::Dataset& header);

    // Appends one row to `ptabla` (committed) and gives its values.
    static QVariantMap appendPrintRow(const db::Dataset& header, bool preview);
    // The invoice layout stored with the register, filled for the header's current row.
    static QString layoutPath(const InvoiceKind& kind);
    static std::shared_ptr<const report::PreparedReport> prepare(const db::Dataset& header, const db::Dataset& items,
                                                                 const QVariantMap& printRow);
    // POTL_FT + 1 and LEZARVA "L" in one transaction; throws and rolls back on failure.
    static void countPrint(db::Dataset& header);

    // "Számlázás": guard, print row, layout, the printer, the count. The printer callback
    // answers whether the pages went out; only then is the print counted. The outcome goes on
    // when the invoice was printed and counted, and says why not otherwise.
    using Printer = std::function<bool(const report::PreparedReport&)>;
    static platform::Outcome print(db::Dataset& header, const db::Dataset& items, const Printer& printer);
    // "Elönézet": print row and layout; the header stays as it is. Null after an error,
    // which goes into `told`.
    static std::shared_ptr<const report::PreparedReport> preview(const db::Dataset& header, const db::Dataset& items,
                                                                 platform::Outcome* told = nullptr);
};
