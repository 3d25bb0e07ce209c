/*
 * Works out issue-date bounds from the neighbouring invoice headers and turns a date into at most
 * one warning. The bounds live in two static fields, so fodatumok_get must run for the current
 * edit before warningFor reads them. szamla_kelte_ell only adds today's date and wraps the text as
 * an outcome.
 */
#include "invoicing/InvoiceDateCheck.h"
#include "core/db/Dataset.h"
#include "core/platform/Clock.h"

QDate InvoiceDateCheck::datum_also_hatar = QDate(2000, 1, 1);
QDate InvoiceDateCheck::datum_felso_hatar = QDate(2100, 1, 1);

void InvoiceDateCheck::fodatumok_get(const db::Dataset& headers, InvoiceEditMode mode)
{
    // Every call starts from the defaults, so bounds from an earlier edit never carry over.
    datum_also_hatar = defaultLower();
    datum_felso_hatar = defaultUpper();
    // A row without a record gives an invalid date as its bound.
    const auto dateAt = [&headers](int row) {
        const db::Record* r = headers.recordAt(row);
        return r ? r->date(QStringLiteral("DATUM")) : QDate();
    };
    // A new or storno invoice comes after all rows, so only the last row's date bounds it, and
    // only from below.
    if (isNewInvoice(mode)) {
        if (headers.recordCount() > 0)
            datum_also_hatar = dateAt(headers.recordCount() - 1);
    } else if (mode == InvoiceEditMode::Modify) {
        // The previous and next rows bound the current one. The first row keeps the default lower
        // bound and the last row keeps the default upper bound.
        const int pos = headers.pos();
        if (pos > 0)
            datum_also_hatar = dateAt(pos - 1);
        if (pos >= 0 && pos + 1 < headers.recordCount())
            datum_felso_hatar = dateAt(pos + 1);
    }
}

QString InvoiceDateCheck::warningFor(const QDate& date, InvoiceEditMode mode, const QDate& today)
{
    const QString head = QStringLiteral("Számlával keltével kapcsolatos észrevétel: \r");
    QString text;
    if (mode == InvoiceEditMode::Modify && (date < datum_also_hatar || date > datum_felso_hatar))
        text = head + QStringLiteral("Számla kelte adat nem az előző és következő számla dátum tartományában van.\r\r")
            + dateText(date) + QStringLiteral(" -> ( ") + dateText(datum_also_hatar) + QStringLiteral(" - ")
            + dateText(datum_felso_hatar) + QStringLiteral(" )");
    // Compared as yyyy.MM.dd texts, so only the day counts.
    if (isNewInvoice(mode) && dateText(date) != dateText(today))
        text = head + QStringLiteral(" Számla kelte nem a mai nap a gép naptára alapján.\r\r\r") + dateText(date)
            + QStringLiteral(" -> ( ") + dateText(today) + QStringLiteral(" )");
    // Each later check replaces the text. So a new invoice dated before the last one gets this
    // message rather than the not-today one.
    if (isNewInvoice(mode) && date < datum_also_hatar)
        text = head + QStringLiteral(" Számla kelte az utolsó számla készítési dátumától korábbi.");
    return text;
}

platform::Outcome InvoiceDateCheck::szamla_kelte_ell(const QDate& date, InvoiceEditMode mode)
{
    platform::Outcome o;
    const QString text = warningFor(date, mode, platform::clock().today());
    if (!text.isEmpty())
        o.message(text);
    return o;
}
