#pragma once
#include "core/db/DbError.h"
#include "core/platform/Dialogs.h"
#include <exception>

namespace platform {

// Where "Adatbázis hiba: " stands before a database error's message: before none, before
// one that names the statement the database refused (the others are the program's own
// sentences), or before every one.
enum class DbPrefix { Never, WithStatement, Always };

// The text of an error for the user: the message of the program's own errors (AppError),
// with a database error prefixed as asked, or what() of any other error read as UTF-8.
QString errorText(const std::exception& e, DbPrefix prefix = DbPrefix::WithStatement);
// The text for an error that carries none of its own.
QString unknownErrorText();

// The one way an error reaches the user: the Hungarian error box. One action of the user
// gets one box for one error: the same text again before the user's next action (a read
// retried by the grid's repaint, by the row's own fields, ...) is not shown a second time.
void showError(const std::exception& e);
// The same for an error a window caught because it goes on after it, in the window's own
// sentence where it has one: `sentence` holds %1 where the error's text stands. Every catch
// site of a window shows its error through this, not through dialogs().
void showError(const std::exception& e, const QString& sentence, DbPrefix prefix = DbPrefix::WithStatement);
// The user did something (a click or a key on a window other than a message box): the
// errors that follow belong to a new action.
void userActionStarted();
// Inside a catch block: shows the error being handled, whatever its type.
void showCurrentError();

// Runs what the user started; an error that reaches it is shown and goes no further.
// False when an error was shown. Windows connect their commands with connectCommand
// (core/ui/Commands.h), which runs them through this.
template <class F>
bool showErrors(F&& f)
{
    try {
        f();
        return true;
    } catch (...) {
        showCurrentError();
        return false;
    }
}

} // namespace platform
