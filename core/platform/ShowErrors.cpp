#include "core/platform/ShowErrors.h"

namespace platform {

QString errorText(const std::exception& e)
{
    // A failed statement carries the database's own (English) words: they get a Hungarian lead.
    if (const auto* d = dynamic_cast<const db::DbError*>(&e))
        return d->sql().isEmpty() ? d->message() : QStringLiteral("Adatbázis hiba: %1").arg(d->message());
    const QString text = QString::fromLocal8Bit(e.what());
    return text.isEmpty() ? unknownErrorText() : text;
}

QString unknownErrorText()
{
    return QStringLiteral("Váratlan hiba történt, a művelet nem fejeződött be.");
}

void showError(const std::exception& e)
{
    dialogs().error(errorText(e));
}

void showCurrentError()
{
    try {
        throw;
    } catch (const std::exception& e) {
        showError(e);
    } catch (...) {
        dialogs().error(unknownErrorText());
    }
}

} // namespace platform
