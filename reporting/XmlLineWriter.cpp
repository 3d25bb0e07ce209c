/*
 * Builds a document in a std::string, one element per line, each line ending in LF. Text and
 * namespace values pass through SzamlaXml::appendEscapedUtf8, while element names are written as
 * given. amount formats the number into a stack buffer of SzamlaXml::kAmountChars bytes and copies
 * the returned length.
 */
#include "reporting/XmlLineWriter.h"
#include "reporting/SzamlaXml.h"

void XmlLineWriter::declaration() { out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

void XmlLineWriter::open(const char* name, const char* xmlns)
{
    out_ += '<';
    out_ += name;
    if (xmlns) {
        out_ += " xmlns=\"";
        SzamlaXml::appendEscapedUtf8(out_, QString::fromUtf8(xmlns));
        out_ += '"';
    }
    out_ += ">\n";
}

void XmlLineWriter::close(const char* name)
{
    out_ += "</";
    out_ += name;
    out_ += ">\n";
}

void XmlLineWriter::element(const char* name, const QString& text)
{
    out_ += '<';
    out_ += name;
    out_ += '>';
    SzamlaXml::appendEscapedUtf8(out_, text);
    out_ += "</";
    out_ += name;
    out_ += ">\n";
}

void XmlLineWriter::amount(const char* name, double value)
{
    char buf[SzamlaXml::kAmountChars];
    const int len = SzamlaXml::nckInto(value, buf);
    out_ += '<';
    out_ += name;
    out_ += '>';
    out_.append(buf, size_t(len));
    out_ += "</";
    out_ += name;
    out_ += ">\n";
}
