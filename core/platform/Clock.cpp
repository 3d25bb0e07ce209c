/*
 * Pauses in short slices and picks the clock in use: the one installed, else the real clock.
 */
#include "core/platform/Clock.h"
#include "core/platform/WaitGate.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace platform {

void Clock::pause(int ms)
{
    WaitGate* gate = waitGate();
    const WaitGate::Wait span(gate);
    QElapsedTimer t;
    t.start();
    // Slices of at most 20 ms of events and 10 ms of sleep, ending early once the gate is shut.
    while (t.elapsed() < ms && !(gate && gate->isShut())) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(waitFlags(), 20);
        if (!(gate && gate->isShut()))
            QThread::msleep(10);
    }
}

namespace {
Clock realClock;
Clock* current = nullptr;
} // namespace

Clock& clock() { return current ? *current : realClock; }
void setClock(Clock* c) { current = c; }

} // namespace platform
