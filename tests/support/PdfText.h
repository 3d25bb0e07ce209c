#pragma once
#include <QString>
#include <QStringList>

// Text of a PDF file as `pdftotext -layout` gives it; pages are separated by a form feed.
// Empty when the file cannot be read.
QString pdfText(const QString& pdfPath);
// The same, split into pages (without the empty tail after the last form feed).
QStringList pdfPages(const QString& pdfPath);
