#pragma once
#include <QString>

// The schema check of a document by the script "xmlchk.sh" of the working directory,
// which writes its report into "valid.txt".
class XmlCheck {
public:
    // "OK" when the document passes (or no script is present), otherwise the report, each
    // line followed by LF CR, or the reason the check gave no verdict.
    static QString ValidXML(const QString& documentPath, const QString& schemaPath);

    // How long the script may run before its check counts as not finished.
    static int timeoutMs();
    static void setTimeoutMs(int ms);   // tests shorten it
};
