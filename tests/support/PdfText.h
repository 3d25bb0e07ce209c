#pragma once
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// Text of a PDF file as `pdftotext -layout` gives it; pages are separated by a form feed.
// Empty when the file cannot be read.
QString pdfText(const QString& pdfPath);
// The same, split into pages (without the empty tail after the last form feed).
QStringList pdfPages(const QString& pdfPath);

// One word as `pdftotext -bbox` places it: its box in points from the page's top-left corner.
struct PdfWord {
    int page = 0; // from 0
    QRectF box;
    QString text;
};
// Every word of a PDF file, page by page in reading order; empty when the file cannot be read.
QList<PdfWord> pdfWords(const QString& pdfPath);
