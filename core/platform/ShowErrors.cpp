/*
 * Turns errors into user text and shows each in an error box, skipping a repeat of the same text
 * within one user action, counted by a number that each userActionStarted() raises.
 */
#include "core/platform/ShowErrors.h"

namespace platform {

QString errorText(const std::exception& e, DbPrefix prefix)
{
    if (const auto* d = dynamic_cast<const db::DbError*>(&e)) {
        // With WithStatement only a database error that carries its SQL gets the prefix; Never
        // always returns the bare message.
        if (prefix == DbPrefix::Always || (prefix == DbPrefix::WithStatement && !d->sql().isEmpty()))
            return QStringLiteral("Adatbázis hiba: %1").arg(d->message());
        return d->message();
    }
    const auto* own = dynamic_cast<const AppError*>(&e);
    const QString text = own ? own->message() : QString::fromUtf8(e.what());
    return text.isEmpty() ? unknownErrorText() : text;
}

QString unknownErrorText() { return QStringLiteral("Váratlan hiba történt, a művelet nem fejeződött be."); }

namespace {
quint64 action = 0;
quint64 shownInAction = 0;
QString shownText;

void showOnce(const QString& text)
{
    // Same action and same text as the last box: already shown, so nothing opens.
    if (shownInAction == action && text == shownText)
        return;
    shownInAction = action;
    shownText = text;
    dialogs().error(text);
}
} // namespace

void userActionStarted() { ++action; }

void showError(const std::exception& e) { showOnce(errorText(e)); }

void showError(const std::exception& e, const QString& sentence, DbPrefix prefix)
{
    showOnce(sentence.arg(errorText(e, prefix)));
}

void showCurrentError()
{
    try {
        // Rethrows the exception being handled, so this works only inside a catch block.
        throw;
    } catch (const std::exception& e) {
        showError(e);
    } catch (...) {
        showOnce(unknownErrorText());
    }
}

} // namespace platform
