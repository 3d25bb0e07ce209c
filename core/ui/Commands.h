#pragma once
#include "core/platform/ShowErrors.h"
#include <QObject>
#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace commands {
// Whether a command takes the first N of the signal's arguments.
template <class Receiver, class Command, class Tuple, std::size_t... I>
constexpr bool takes(std::index_sequence<I...>)
{
    if constexpr (std::is_member_function_pointer_v<Command>)
        return std::is_invocable_v<const Command&, Receiver*, const std::tuple_element_t<I, Tuple>&...>;
    else
        return std::is_invocable_v<const Command&, const std::tuple_element_t<I, Tuple>&...>;
}

template <class Receiver, class Command, class Tuple, std::size_t... I>
void callWith(Receiver* receiver, const Command& command, const Tuple& args, std::index_sequence<I...>)
{
    if constexpr (std::is_member_function_pointer_v<Command>)
        std::invoke(command, receiver, std::get<I>(args)...);
    else
        std::invoke(command, std::get<I>(args)...);
}

// As a plain connection does: the command gets as many of the signal's first arguments as it takes.
template <std::size_t N, class Receiver, class Command, class Tuple>
void callLeading(Receiver* receiver, const Command& command, const Tuple& args)
{
    if constexpr (takes<Receiver, Command, Tuple>(std::make_index_sequence<N>{}))
        callWith(receiver, command, args, std::make_index_sequence<N>{});
    else {
        static_assert(N > 0, "the command takes none of the signal's arguments");
        if constexpr (N > 0)
            callLeading<N - 1>(receiver, command, args);
    }
}

// Calls a command with the signal's arguments, with the first of them, or with none.
template <class Receiver, class Command, class... Args>
void call(Receiver* receiver, const Command& command, const Args&... args)
{
    callLeading<sizeof...(Args)>(receiver, command, std::forward_as_tuple(args...));
}
} // namespace commands

// Runs a command where no signal starts it, or a part of a command whose rest goes on
// when it fails: a key an event filter takes, a window being shown or built, work whose
// busy window must close after it. Whatever it throws ends in the error box; false when
// it did. Each use says why it is not a connected command.
template <class F>
bool runCommand(F&& f)
{
    return platform::showErrors(std::forward<F>(f));
}

// Connects a signal to a user command. Whatever the command throws ends in the error box
// and goes no further: not into the event loop, not into the widget that sent the signal.
// `command` is a member function of `receiver` or any callable; it takes the signal's
// first arguments, as many as it names, or none.
template <class Sender, class Signal, class Receiver, class Command>
QMetaObject::Connection connectCommand(const Sender* sender, Signal signal, Receiver* receiver, Command command)
{
    return QObject::connect(sender, signal, receiver, [receiver, command](const auto&... args) {
        runCommand([&] { commands::call(receiver, command, args...); });
    });
}
