#include "reporting/XmlLineWriter.h"
#include "reporting/SzamlaXml.h"

void XmlLineWriter::declaration()
{
    out_ += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
}

void XmlLineWriter::open(const char* name, const char* xmlns)
{
    out_ += QLatin1Char('<') + QLatin1String(name);
    if (xmlns)
        out_ += QLatin1String(" xmlns=\"") + SzamlaXml::escapeXml(QString::fromUtf8(xmlns)) + QLatin1Char('"');
    out_ += QLatin1String(">\n");
}

void XmlLineWriter::close(const char* name)
{
    out_ += QLatin1String("</") + QLatin1String(name) + QLatin1String(">\n");
}

void XmlLineWriter::element(const char* name, const QString& text)
{
    out_ += QLatin1Char('<') + QLatin1String(name) + QLatin1Char('>') + SzamlaXml::escapeXml(text) + QLatin1String("</")
        + QLatin1String(name) + QLatin1String(">\n");
}
