#pragma once
#include <QByteArray>
#include <QString>
#include <string>

// Writes an XML document one element per line. Every text it is given is escaped and
// cleaned of characters XML cannot hold, so no caller can forget it.
class XmlLineWriter {
public:
    void reserve(size_t bytes) { out_.reserve(bytes); }
    void declaration();
    // <name> or <name xmlns="...">
    void open(const char* name, const char* xmlns = nullptr);
    void close(const char* name);
    // <name>text</name>
    void element(const char* name, const QString& text);
    // <name>amount</name>, the amount as SzamlaXml::nck writes it
    void amount(const char* name, double value);

    QByteArray toUtf8() const { return QByteArray(out_.data(), qsizetype(out_.size())); }

private:
    std::string out_; // UTF-8 as it is written
};
