#pragma once
#include <QString>
#include <QStringList>

namespace db {
class Dataset;
class FieldReader;
} // namespace db

// What tells the forint and the foreign-currency invoices apart. The registers, the item
// entry, the closing actions, printing and storno are one code for both kinds; they read
// their tables, the kind code and the currency rules from here.
struct InvoiceKind {
    QString code;                 // "BSZ" / "DEV": long-number suffix and report kind
    QString headerTable;          // "mszkifej" / "mszkifej_deviza"
    QString itemTable;            // "mktet" / "mktet_deviza"
    QString paidTextColumn;       // the payment date as text: "STELJESITVE" / "STELJESITV"
    bool foreignCurrency = false; // amounts in DEVIZAKOD at ARFOLYAM forints, no cash rounding
    bool orderedByKod = false;    // rows, and so the next number, by KOD; else in insertion order
    bool itemDateAsText = false;  // the items' DATUM column holds "yyyy.MM.dd" text
    QStringList copiedColumns;    // what a copy keeps of its source, beside the new number and dates

    QString sendKey(const QString& kod) const { return kod + QLatin1Char('/') + code; }

    // Forints per unit of the invoice's currency (1 for a forint invoice).
    double rate(const db::FieldReader& header) const;
    // The VAT in forints, rounded to the fillér as printed: the reporting test and the print
    // guard compare this.
    double forintVat(const db::FieldReader& header) const;

    // SQL condition true for a real invoice and false for a seed header (the year change and
    // the starting serials write a number and nothing else); names no table.
    static QString notSeed();

    static const InvoiceKind& forint();
    static const InvoiceKind& foreign();
    // The kind whose header or item table the data set is on (forint when neither).
    static const InvoiceKind& of(const db::Dataset& dataset);
    static const InvoiceKind& ofTable(const QString& table);
    // The kind of a report kind code ("BSZ", "DEV"; forint when neither).
    static const InvoiceKind& ofCode(const QString& code);
};
