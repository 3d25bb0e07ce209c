#include "reporting/XmlCheck.h"
#include "core/platform/ChildProcess.h"
#include "core/platform/WorkDir.h"
#include <QFile>
#include <QFileInfo>

namespace {
int g_timeout = 30000;
}

int XmlCheck::timeoutMs() { return g_timeout; }
void XmlCheck::setTimeoutMs(int ms) { g_timeout = ms; }

bool XmlCheck::writeDocument(const QString& path, const QByteArray& document, QString* error)
{
    QFile f(path);
    // ReadWrite: a file opened write-only is cut to nothing first.
    const bool ok = f.open(QIODevice::ReadWrite) && f.write(document) == document.size() && f.resize(document.size())
        && f.flush();
    if (!ok && error)
        *error = f.errorString();
    return ok;
}

QString XmlCheck::ValidXML(const QString& documentPath, const QString& schemaPath)
{
    if (!QFileInfo::exists(platform::workPath(QStringLiteral("xmlchk.sh"))))
        return QStringLiteral("OK");

    // An old verdict must never be read as the verdict of this document.
    const QString report = platform::workPath(QStringLiteral("valid.txt"));
    QFile::remove(report);
    if (QFileInfo::exists(report))
        return QStringLiteral("A régi valid.txt nem törölhető, az xml ellenőrzése nem történt meg.\n\r");

    const auto run = platform::ChildProcess::run(QStringLiteral("xmlchk.sh"), {schemaPath, documentPath}, {}, g_timeout);
    if (!run.started)
        return QStringLiteral("Az xml ellenőrző (xmlchk.sh) nem indult el.\n\r");
    if (!run.finished)
        return QStringLiteral("Az xml ellenőrzése nem fejeződött be időben.\n\r");

    QFile f(report);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("Az xml ellenőrzése nem adott eredményt (nincs valid.txt).\n\r");
    const QList<QByteArray> lines = f.readAll().split('\n');
    QStringList text;
    for (const QByteArray& l : lines)
        text << QString::fromUtf8(l).remove(QLatin1Char('\r'));
    if (!text.isEmpty() && text.last().isEmpty() && text.size() > 1)
        text.removeLast();
    if (text.first().contains(QLatin1String("szamla.xml validates")))
        return QStringLiteral("OK");
    QString out;
    for (const QString& l : text)
        out += l + QLatin1String("\n\r");
    return out;
}
