#pragma once
#include "core/base/AppError.h"
#include <QByteArray>
#include <QSaveFile>
#include <QString>

// A file that cannot be created or written, with the Hungarian text for the user.
class ExportError : public AppError {
public:
    using AppError::AppError;
};

// Writes an XML file line by line, streamed: the text goes to a temporary file beside the
// target, which takes the target's name only when commit() succeeds, so a failed or
// abandoned export never leaves a half file under that name. Every text value given is
// escaped and cleaned of characters XML 1.0 cannot hold; markup lines are the caller's.
class XmlFileWriter {
public:
    // Creates the temporary file; throws ExportError when it cannot.
    explicit XmlFileWriter(const QString& path);
    ~XmlFileWriter();
    XmlFileWriter(const XmlFileWriter&) = delete;
    XmlFileWriter& operator=(const XmlFileWriter&) = delete;

    // A line of fixed markup, written as it stands.
    void line(QLatin1StringView markup);
    void emptyLine();
    // <name>text</name> on one line.
    void element(QLatin1StringView name, const QString& text);
    // <mezo eazon="code">value</mezo> on one line.
    void field(const QString& code, const QString& value);

    // Flushes, closes and renames the file to its final name; throws ExportError.
    void commit();

private:
    void put(const QByteArray& bytes);
    void flush();
    [[noreturn]] void fail();

    QString path_;
    QSaveFile file_;
    QByteArray buffer_;
};
