#pragma once
#include "core/platform/Outcome.h"
#include "invoicing/InvoiceEditMode.h"
#include <QDate>
#include <QString>

namespace db {
class Dataset;
}

// Issue-date check: the bounds from the neighbouring headers and the one warning.
// The check never refuses or changes anything.
class InvoiceDateCheck {
public:
    static QDate datum_also_hatar;
    static QDate datum_felso_hatar;

    static QDate defaultLower() { return QDate(2000, 1, 1); }
    static QDate defaultUpper() { return QDate(2100, 1, 1); }

    // Bounds around the header data set's current row (modify) or after its last row (new or storno).
    // The data set is not moved.
    static void fodatumok_get(const db::Dataset& headers, InvoiceEditMode mode);
    // The warning text for this date, empty when there is none.
    static QString warningFor(const QDate& date, InvoiceEditMode mode, const QDate& today);
    // The warning as an outcome to show (against today's date); nothing when there is none.
    static platform::Outcome szamla_kelte_ell(const QDate& date, InvoiceEditMode mode);
    static QString dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy.MM.dd")); }
};
