/*
 * Runs the pdftotext tool on a PDF and returns its output as plain text, as pages or as positioned
 * words. Each call starts its own process and waits up to 30 seconds. A time-out or a non-zero
 * exit code gives an empty result.
 */
#include "PdfText.h"
#include <QProcess>
#include <QXmlStreamReader>

QString pdfText(const QString& pdfPath)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList pdfPages(const QString& pdfPath)
{
    // Splitting on the form feed after the last page leaves one blank piece, which is dropped.
    QStringList pages = pdfText(pdfPath).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QList<PdfWord> pdfWords(const QString& pdfPath)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QList<PdfWord> out;
    // Starts at -1 so that the first page element makes it 0. Each word takes the number of the
    // page element it follows.
    int page = -1;
    QXmlStreamReader xml(p.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page") {
            ++page;
        } else if (xml.name() == u"word") {
            const QXmlStreamAttributes a = xml.attributes();
            const auto at = [&](const char* name) { return a.value(QLatin1String(name)).toDouble(); };
            PdfWord w;
            w.page = page;
            w.box = QRectF(QPointF(at("xMin"), at("yMin")), QPointF(at("xMax"), at("yMax")));
            // readElementText consumes the word up to its end element, so the loop resumes after
            // that word.
            w.text = xml.readElementText();
            out << w;
        }
    }
    return out;
}
