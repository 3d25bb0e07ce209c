#include "invoicing/InvoiceFormats.h"
#include "core/db/Record.h"
#include "core/report/NumberMask.h"

QString InvoiceFormats::amount(double v) { return report::formatMask(v, QStringLiteral("### ### ##0.00")); }

QString InvoiceFormats::itemAmount(double v)
{
    // The report masks drop a blank among the decimals; this mask keeps it after the comma.
    return QLatin1Char(' ') + amount(v).replace(QLatin1Char(','), QStringLiteral(", "));
}

QString InvoiceFormats::plain(double v) { return report::formatMask(v, QStringLiteral("0.00")); }

QString InvoiceFormats::date(const QVariant& v)
{
    const QDate d = db::parseDate(v);
    return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd")) : QString();
}
