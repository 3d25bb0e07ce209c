/*
 * Paints a widget's window role through its palette, from top-left to bottom-right.
 */
#include "core/ui/Backgrounds.h"
#include <QLinearGradient>
#include <QPalette>
#include <QWidget>

namespace backgrounds {

void diagonalGradient(QWidget* widget, const QColor& from, const QColor& to)
{
    QLinearGradient gradient(0, 0, 1, 1);
    // ObjectMode makes 0..1 span the widget itself, so the gradient follows its size.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    QPalette background = widget->palette();
    background.setBrush(QPalette::Window, gradient);
    widget->setPalette(background);
    widget->setAutoFillBackground(true);
}

} // namespace backgrounds
