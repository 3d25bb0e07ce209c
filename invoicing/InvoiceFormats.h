#pragma once
#include <QString>
#include <QVariant>

// Display formats of the invoice windows. Amounts come from numbertext (core/routines).
class InvoiceFormats {
public:
    static QString date(const QVariant& v);
};
