/*
 * Holds the gate the waits consult; waitFlags() lets user input through only while that gate is
 * open.
 */
#include "core/platform/WaitGate.h"

namespace platform {

namespace {
WaitGate* current = nullptr;
}

void WaitGate::shut()
{
    // Shutting twice emits shutting() once.
    if (shut_)
        return;
    shut_ = true;
    emit shutting();
}

WaitGate* waitGate() { return current; }
void setWaitGate(WaitGate* gate) { current = gate; }

QEventLoop::ProcessEventsFlags waitFlags()
{
    return current && !current->isShut() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
}

} // namespace platform
