#pragma once
#include <QDate>
#include <QDateTime>

namespace platform {

// Time of day and the program's fixed pauses, replaceable in tests.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    QDate today() const { return now().date(); }
    // Waits without taking user input, keeping the windows painted; under an open wait gate
    // it takes input and ends early when the gate is shut.
    virtual void pause(int milliseconds);
};

Clock& clock();
void setClock(Clock* c); // not owned; nullptr restores the real clock

// A clock that stands still until moved; pauses only advance it.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime t) : t_(std::move(t)) {}
    QDateTime now() const override { return t_; }
    void pause(int ms) override
    {
        paused += ms;
        t_ = t_.addMSecs(ms);
    }
    void set(const QDateTime& t) { t_ = t; }
    qint64 paused = 0;

private:
    QDateTime t_;
};

} // namespace platform
