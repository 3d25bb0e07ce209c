#pragma once
#include <QString>
#include <QVariant>

// Display formats of the invoice grids.
class InvoiceFormats {
public:
    // "### ### ##0.00": groups of three digits separated by blanks, two decimals.
    static QString amount(double v);
    // " ### ### ##0. 00": the item amounts, with the mask's literal blanks.
    static QString itemAmount(double v);
    // "0.00"
    static QString plain(double v) { return QString::number(v, 'f', 2); }
    static QString date(const QVariant& v);
};
