#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <string>

// The invoice data document ("szamla.xml") of one invoice, written line by line from the
// invoice tables, with the text, number and code conversions it uses.
class SzamlaXml {
public:
    static constexpr const char* kNamespace = "http://schemas.nav.gov.hu/OSA/2.0/data";

    struct Result {
        bool found = false;    // false: no header row for the invoice number
        bool storno = false;   // the invoice cancels another one
        QString invoiceNumber; // as the document names it
        QByteArray document;   // UTF-8 text, one element per line
        QString avkod;         // buyer code as found in the customer register
        QString avnev;         // nev1 + " " + nev2 as stored
        double mindosszesen_ft = 0;
        double afa_ertek_ft = 0;
        int lines = 0;
    };

    // kind: "BSZ" forint, "DEV" foreign currency ("ESZ" and "FAD" name tables this
    // program does not hold; any other code falls back to the forint pair).
    static Result build(const QString& kod, const QString& kind);

    // Free text of the document: trimmed, cleaned of characters XML forbids, escaped.
    static QString SChk1(const QString& s);
    // The same without trimming, for values written as stored.
    static QString escapeXml(const QString& s);
    // escapeXml(s) appended to `out` as UTF-8, without a text copy for plain texts.
    static void appendEscapedUtf8(QByteArray& out, const QString& s);
    static void appendEscapedUtf8(std::string& out, const QString& s);
    // Only the characters XML 1.0 cannot hold removed (for texts a DOM writer escapes).
    static QString stripForbidden(const QString& s);
    // Amount text: rounded to hundredths (half to even), two decimals, right-aligned to 9.
    static QString nck(double v);
    // nck's text written into `buf`, which holds at least kAmountChars; returns its length.
    static constexpr int kAmountChars = 400;
    static int nckInto(double v, char* buf);
    static QString dtc(const QDate& d);
    static QString fizmod_fordito(const QString& fizmod);
    static QString Me_Nav_Konv(const QString& megyseg);
};
