#pragma once
#include <QStringList>

class QWidget;

// What a user of a 1 280 × 800 screen would find cut in a shown window: the window larger
// than the screen, a text field, label or button narrower than its text, a grid whose
// columns run past its right edge (or a heading narrower than its title), a widget outside
// the window. One line per fault, naming the widget; empty when nothing is cut.
QStringList cutOnScreen(QWidget* window);
