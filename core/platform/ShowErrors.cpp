#include "core/platform/ShowErrors.h"

namespace platform {

QString errorText(const std::exception& e)
{
    // A statement the database refused says so before its cause.
    if (const auto* d = dynamic_cast<const db::DbError*>(&e))
        return d->sql().isEmpty() ? d->message() : QStringLiteral("Adatbázis hiba: %1").arg(d->message());
    const QString text = QString::fromLocal8Bit(e.what());
    return text.isEmpty() ? unknownErrorText() : text;
}

QString unknownErrorText()
{
    return QStringLiteral("Váratlan hiba történt, a művelet nem fejeződött be.");
}

namespace {
quint64 action = 0;
quint64 shownInAction = 0;
QString shownText;

void showOnce(const QString& text)
{
    if (shownInAction == action && text == shownText)
        return;
    shownInAction = action;
    shownText = text;
    dialogs().error(text);
}
} // namespace

void userActionStarted() { ++action; }

void showError(const std::exception& e)
{
    showOnce(errorText(e));
}

void showCurrentError()
{
    try {
        throw;
    } catch (const std::exception& e) {
        showError(e);
    } catch (...) {
        showOnce(unknownErrorText());
    }
}

} // namespace platform
