#pragma once
#include <QString>
#include <QVector>

// The stock card of one product: every invoice line of it, forint lines first, then the
// foreign-currency lines, with the running total of the quantity sold.
namespace stockcard {

struct Line {
    QString kod;       // invoice number
    QString datum;     // the item's date as text (year.month.day)
    QString mozgasnev; // "Belföldi számla" or "Dev. számla"
    QString vevokod;   // buyer of the invoice header; empty when the header is missing
    QString vevonev;
    double kiKeszlet = 0;  // quantity sold
    double kiEgysegar = 0; // unit price in the invoice's currency
    double egyenlegMe = 0; // running total of the quantity
};

// The lines of the product whose code is exactly `cikkszam`.
QVector<Line> build(const QString& cikkszam);
// Writes the lines into the scratch dBase file (made anew each time). An amount too large
// even for its widened field is left empty there; the other lines and fields are written.
void writeScratch(const QString& path, const QVector<Line>& lines);
// Reads the card back from the scratch file, in the order it was written.
QVector<Line> readScratch(const QString& path);
// The card of a product as the window shows it: built into the scratch file and read back;
// an amount the file left empty is taken from the database as it was built.
QVector<Line> card(const QString& path, const QString& cikkszam);

} // namespace stockcard
