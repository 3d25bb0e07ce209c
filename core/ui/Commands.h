#pragma once
#include "core/platform/ShowErrors.h"
#include <QObject>
#include <functional>
#include <type_traits>

namespace commands {
// Calls a command with the signal's arguments, or with none when it takes none.
template <class Receiver, class Command, class... Args>
void call(Receiver* receiver, const Command& command, const Args&... args)
{
    if constexpr (std::is_member_function_pointer_v<Command>) {
        if constexpr (std::is_invocable_v<Command, Receiver*, const Args&...>)
            std::invoke(command, receiver, args...);
        else
            std::invoke(command, receiver);
    } else {
        if constexpr (std::is_invocable_v<const Command&, const Args&...>)
            std::invoke(command, args...);
        else
            std::invoke(command);
    }
}
} // namespace commands

// Connects a signal to a user command. Whatever the command throws ends in the error box
// and goes no further: not into the event loop, not into the widget that sent the signal.
// `command` is a member function of `receiver` or any callable; it takes the signal's
// arguments or none.
template <class Sender, class Signal, class Receiver, class Command>
QMetaObject::Connection connectCommand(const Sender* sender, Signal signal, Receiver* receiver, Command command)
{
    return QObject::connect(sender, signal, receiver, [receiver, command](const auto&... args) {
        platform::showErrors([&] { commands::call(receiver, command, args...); });
    });
}
