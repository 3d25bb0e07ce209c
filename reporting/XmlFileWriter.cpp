/*
 * Streams an export through a QSaveFile. Each line is built in buffer_ and handed to the temporary
 * file once 64 KiB have gathered, and commit writes the rest and renames the file into place. Any
 * failed write or rename goes through fail, which drops the temporary file and throws ExportError
 * with the path and the system's reason.
 */
#include "reporting/XmlFileWriter.h"
#include "reporting/SzamlaXml.h"
#include <QDir>

namespace {
// Each writing method appends its line to buffer_ and passes only the last piece through put, so
// the size test runs once per line.
constexpr qsizetype kFlushAt = 1 << 16;
}

XmlFileWriter::XmlFileWriter(const QString& path) : path_(path), file_(path)
{
    // Never write in place: the rename at the end is what makes the file appear.
    file_.setDirectWriteFallback(false);
    if (!file_.open(QIODevice::WriteOnly))
        fail();
    // The extra 4 KiB leaves room for the line that crosses the flush mark.
    buffer_.reserve(kFlushAt + 4096);
}

XmlFileWriter::~XmlFileWriter()
{
    if (file_.isOpen())
        file_.cancelWriting(); // the temporary file goes, the target stays as it was
}

void XmlFileWriter::put(const QByteArray& bytes)
{
    buffer_ += bytes;
    if (buffer_.size() >= kFlushAt)
        flush();
}

void XmlFileWriter::flush()
{
    if (buffer_.isEmpty())
        return;
    if (file_.write(buffer_) != buffer_.size())
        fail();
    buffer_.clear();
}

void XmlFileWriter::line(QLatin1StringView markup)
{
    buffer_ += QByteArrayView(markup.data(), markup.size());
    put(QByteArrayLiteral("\n"));
}

void XmlFileWriter::emptyLine() { put(QByteArrayLiteral("\n")); }

void XmlFileWriter::element(QLatin1StringView name, const QString& text)
{
    const QByteArrayView n(name.data(), name.size());
    buffer_ += '<';
    buffer_ += n;
    buffer_ += '>';
    SzamlaXml::appendEscapedUtf8(buffer_, text);
    buffer_ += "</";
    buffer_ += n;
    put(QByteArrayLiteral(">\n"));
}

void XmlFileWriter::field(const QString& code, const QString& value)
{
    buffer_ += "<mezo eazon=\"";
    SzamlaXml::appendEscapedUtf8(buffer_, code);
    buffer_ += "\">";
    SzamlaXml::appendEscapedUtf8(buffer_, value);
    put(QByteArrayLiteral("</mezo>\n"));
}

void XmlFileWriter::commit()
{
    flush();
    if (!file_.commit())
        fail();
}

void XmlFileWriter::fail()
{
    const QString reason = file_.errorString();
    if (file_.isOpen())
        file_.cancelWriting();
    throw ExportError(QStringLiteral("A(z) „%1” fájl nem írható: %2").arg(QDir::toNativeSeparators(path_), reason));
}
