#pragma once
#include <QPoint>

class QWidget;

// A click as the window system gives it: queued, and taken only by an event loop that takes
// user input. (QTest delivers its input at once, whatever loop is running, so it cannot show
// a window that leaves its input waiting.) `at` is in the widget's coordinates; by default
// its centre.
void queueClick(QWidget* widget, QPoint at = {});
