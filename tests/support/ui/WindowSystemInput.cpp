/*
 * Queues a left press and release at a point of a widget through the window-system interface, so
 * only an event loop that reads user input delivers them.
 */
#include "WindowSystemInput.h"
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

void queueClick(QWidget* widget, QPoint at)
{
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    // A top-level widget without a native window gets no click.
    if (!window)
        return;
    const QPoint p = at.isNull() ? widget->rect().center() : at;
    // Relative to the top-level window, because the events go to its QWindow.
    const QPointF local = widget->mapTo(top, p);
    const QPointF global = widget->mapToGlobal(p);
    using WSI = QWindowSystemInterface;
    WSI::handleMouseEvent<WSI::AsynchronousDelivery>(
        window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    WSI::handleMouseEvent<WSI::AsynchronousDelivery>(
        window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}
