#include "core/routines/Sound.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/platform/ChildProcess.h"
#include "core/platform/WorkDir.h"
#include <QRegularExpression>

namespace sound {

QString fileFor(const QString& code)
{
    auto& d = db::Database::instance();
    if (!d.isOpen())
        return {};
    QSqlQuery q = d.exec(QStringLiteral("SELECT KOD, HANGFILE FROM hang ORDER BY id"));
    const QString key = code.toCaseFolded();
    while (db::nextRow(q)) {
        if (q.value(0).toString().toCaseFolded().startsWith(key))
            return q.value(1).toString().trimmed();
    }
    return {};
}

bool isAcceptableFile(const QString& file)
{
    static const QRegularExpression rx(QStringLiteral("^[\\p{L}\\p{N}_][\\p{L}\\p{N}_./ -]*$"));
    return rx.match(file).hasMatch() && !file.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

bool play(const QString& file)
{
    const QString name = file.trimmed();
    if (!isAcceptableFile(name))
        return false;
    return platform::ChildProcess::startDetached(
        QStringLiteral("hang.sh"), {platform::workPath(name)}, QStringLiteral("hanghiba.txt"));
}

} // namespace sound

void hang(const QString& code)
{
    if (!settings().kellsound)
        return;
    // A code without a row, or a row without a usable file, plays nothing: a signal is never
    // worth a message box at start, at exit or in the middle of a search.
    const QString file = sound::fileFor(code);
    if (!file.isEmpty())
        sound::play(file);
}
