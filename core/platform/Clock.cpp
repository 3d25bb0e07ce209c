#include "core/platform/Clock.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace platform {

void Clock::pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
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
