/*
 * Renders a prepared report to PDF and pairs each non-empty text object the report placed with the
 * pdftotext words that fell into that object's box. This lets a test compare what the report meant
 * to print with what the PDF shows. Layout coordinates are converted to points so they match
 * pdftotext's measure.
 */
#include "PrintedFields.h"
#include "core/report/PreparedReport.h"

QString PrintedField::read() const
{
    QStringList texts;
    for (const PdfWord& w : words)
        texts << w.text;
    return texts.join(u' ');
}

bool PrintedField::inside() const
{
    // Half a point of slack on every side, so a word touching the edge through rounding still
    // counts as inside.
    const QRectF room = box.adjusted(-0.5, -0.5, 0.5, 0.5);
    for (const PdfWord& w : words)
        if (!room.contains(w.box))
            return false;
    return true;
}

QList<PrintedField> printedFields(const report::PreparedReport& report, const QString& pdf)
{
    if (!report::renderToPdf(report, pdf))
        return {};
    const QList<PdfWord> words = pdfWords(pdf);
    // Points per millimetre: 72 points to the inch over 25.4 mm, about 2.835. An object at x = 10
    // therefore lands near 28.35 pt.
    constexpr double pt = 72 / 25.4;
    QList<PrintedField> out;
    for (int p = 0; p < report.pageCount(); ++p) {
        for (const report::PreparedReport::Item& item : report.pages[size_t(p)].items) {
            const report::ReportObject& o = report.layout.bands[size_t(item.band)].objects[size_t(item.object)];
            if (o.type != report::ReportObject::Type::Text || item.text.isEmpty())
                continue;
            PrintedField f;
            f.page = p;
            f.name = o.name;
            f.field = o.text();
            f.mask = o.mask;
            f.figure = item.figureFrom >= 0;
            f.printed = QString(item.text.constData(), item.text.size());
            // The item's origin on the page plus the object's offset within it, both scaled by pt.
            f.box = QRectF(QPointF(item.origin.x() + o.rect.x(), item.origin.y() + o.rect.y()) * pt, o.rect.size() * pt);
            for (const PdfWord& w : words)
                if (w.page == p && f.box.contains(w.box.center()))
                    f.words << w;
            out << f;
        }
    }
    return out;
}

QList<PrintedField> fieldsOf(const QList<PrintedField>& fields, const QString& key)
{
    QList<PrintedField> out;
    for (const PrintedField& f : fields)
        if (f.field.compare(key, Qt::CaseInsensitive) == 0
            || (!f.name.isEmpty() && f.name.compare(key, Qt::CaseInsensitive) == 0))
            out << f;
    return out;
}
