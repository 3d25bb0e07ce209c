#pragma once
#include "core/db/DbError.h"
#include "core/platform/Dialogs.h"
#include <exception>

namespace platform {

// The text of an error for the user: the database's own message, or the error's text.
inline QString errorText(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const db::DbError*>(&e))
        return d->message();
    return QString::fromLocal8Bit(e.what());
}

// Runs what the user started; an error that reaches it is shown, never lets the program
// fall over. False when an error was shown.
template <class F> bool showErrors(F&& f)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        dialogs().error(errorText(e));
        return false;
    }
}

} // namespace platform
