#pragma once
#include <QString>

// The schema check of a document by the script "xmlchk.sh" of the working directory,
// which writes its report into "valid.txt".
class XmlCheck {
public:
    // "OK" when the document passes (or no script is present), otherwise the report, each
    // line followed by LF CR, or the reason the check gave no verdict.
    static QString ValidXML(const QString& documentPath, const QString& schemaPath);

    // What a user reads of a report that is not "OK": which data of the invoice are wrong, in
    // Hungarian: the part of the invoice (seller, buyer, which line), the field and its value,
    // without the validator's English and file paths (the raw report is for the send record).
    // `document` is the checked document, where a value the report does not quote is read.
    static QString explain(const QString& report, const QByteArray& document = {});

    // Writes a document where the check reads it: over the old one in place, cut to its own
    // length (freeing and taking disk blocks anew costs more than the check's overhead), and
    // not synced to disk (it is written anew at every attempt). False with the reason in
    // `error` when the file cannot be written.
    static bool writeDocument(const QString& path, const QByteArray& document, QString* error = nullptr);

    // How long the script may run before its check counts as not finished.
    static int timeoutMs();
    static void setTimeoutMs(int ms); // tests shorten it
};
