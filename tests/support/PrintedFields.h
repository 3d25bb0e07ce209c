#pragma once
#include "PdfText.h"
#include <QList>
#include <QRectF>
#include <QString>

namespace report {
class PreparedReport;
}

// What a report printed in each of its text objects, read back from its PDF inside the box
// the layout gives the object: the words whose middle lies in the box, in reading order.
struct PrintedField {
    int page = 0;
    QString name;        // the object's name in the layout, often empty
    QString field;       // the layout's text, e.g. "[table1.MINDOSSZESEN]"
    QString mask;        // the object's mask
    bool figure = false; // the report holds a figure in the text
    QString printed;     // the text the report put there
    QRectF box;          // in points from the page's top-left corner, as pdftotext measures
    QList<PdfWord> words;
    QString read() const; // the words joined by blanks
    bool inside() const;  // every word wholly inside the box
};

// Renders the report into `pdf` and reads every text object with a text back; empty when the
// file cannot be written or read.
QList<PrintedField> printedFields(const report::PreparedReport& report, const QString& pdf);
// The fields whose layout text or name is `key` (case-insensitive).
QList<PrintedField> fieldsOf(const QList<PrintedField>& fields, const QString& key);
