#pragma once
#include <QColor>

class QWidget;

namespace backgrounds {

// Fills the widget's background with a diagonal gradient through its palette rather than a
// style sheet: a style sheet costs the start a noticeable time.
void diagonalGradient(QWidget* widget, const QColor& from, const QColor& to);

} // namespace backgrounds
