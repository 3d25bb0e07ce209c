#pragma once
#include <QEventLoop>
#include <QObject>

namespace platform {

// What the program's blocking waits (a request on its way to the authority, a fixed pause)
// let through. Their local event loops keep the windows painted and hold user input back.
// A window whose own work waits, and which must stay usable meanwhile, puts a gate in
// place: the waits then take user input (the window keeps it to itself while `waiting()`)
// and end at once when the gate is shut.
class WaitGate : public QObject {
    Q_OBJECT
public:
    bool isShut() const { return shut_; }
    // Ends the waits under way and refuses the later ones until opened again.
    void shut();
    void open() { shut_ = false; }
    bool waiting() const { return waiting_ > 0; }

    // One wait's span under the gate (none: nothing to mark).
    class Wait {
    public:
        explicit Wait(WaitGate* g) : g_(g)
        {
            if (g_)
                ++g_->waiting_;
        }
        ~Wait()
        {
            if (g_)
                --g_->waiting_;
        }
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

    private:
        WaitGate* g_;
    };

signals:
    void shutting();

private:
    bool shut_ = false;
    int waiting_ = 0;
};

// The gate of the waits now; nullptr when none is in place.
WaitGate* waitGate();
void setWaitGate(WaitGate* gate); // not owned

// The flags of a wait's event loop: user input only through an open gate.
QEventLoop::ProcessEventsFlags waitFlags();

} // namespace platform
