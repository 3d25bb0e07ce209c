/*
 * An event filter reacts to the showing of any top-level window or dialog by scheduling
 * keepOnScreen() for the next event-loop pass. keepOnScreen() first shrinks a window whose frame
 * is larger than its screen's free area. It then moves the window so the whole frame lies inside
 * that area.
 */
#include "core/ui/ScreenFit.h"
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

void ScreenFit::keepOnScreen(QWidget* window)
{
    if (!window || !window->isWindow() || !window->isVisible() || !window->screen())
        return;
    // Maximised, full-screen and minimised windows are left where the window manager put them.
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect room = window->screen()->availableGeometry();
    QRect frame = window->frameGeometry();
    if (room.contains(frame))
        return;
    // border is the frame's extra over the client size, and the client is shrunk by it so the
    // frame fits. For a free area of 1366×728, a border of 16×39 and a client of 1400×800, the
    // client becomes 1350×689.
    const QSize border = frame.size() - window->size();
    if (frame.width() > room.width() || frame.height() > room.height()) {
        window->resize(qMin(window->width(), room.width() - border.width()),
                       qMin(window->height(), room.height() - border.height()));
        // Read again, because a minimum size can keep the window larger than asked.
        frame = window->frameGeometry();
    }
    // Clamped between the free area's edges. A frame still wider than the room lands on the left
    // edge, because qMax is applied last.
    const int x = qMax(room.left(), qMin(frame.left(), room.right() + 1 - frame.width()));
    const int y = qMax(room.top(), qMin(frame.top(), room.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top())
        window->move(x, y);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        const Qt::WindowType type = w->windowType();
        if (w->isWindow() && (type == Qt::Window || type == Qt::Dialog)) {
            // After the show: a dialog centres itself in its own show handling, and its layout
            // may still grow it then.
            QTimer::singleShot(0, w, [guarded = QPointer<QWidget>(w)] { keepOnScreen(guarded); });
        }
    }
    return QObject::eventFilter(watched, event);
}
