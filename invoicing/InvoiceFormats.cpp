/*
 * Shows a date value as yyyy.MM.dd, or empty text when unparseable.
 */
#include "invoicing/InvoiceFormats.h"
#include "core/db/Record.h"

QString InvoiceFormats::date(const QVariant& v)
{
    const QDate d = db::parseDate(v);
    return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd")) : QString();
}
