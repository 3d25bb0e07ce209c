#pragma once
#include <QString>
#include <QVariant>

// Display formats of the invoice grids and edits, with the Hungarian decimal comma that
// the printed invoice and the registers use.
class InvoiceFormats {
public:
    // "### ### ##0.00": groups of three digits separated by blanks, two decimals.
    static QString amount(double v);
    // " ### ### ##0. 00": the item amounts, with the mask's literal blanks.
    static QString itemAmount(double v);
    // "0.00"
    static QString plain(double v);
    static QString date(const QVariant& v);
};
