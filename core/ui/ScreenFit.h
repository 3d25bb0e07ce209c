#pragma once
#include <QObject>

class QWidget;

// Every window opens whole on its screen: one that would run past an edge (a dialog centred
// over a wide main window, one that grew with its fields after it was placed) is moved in, and
// one larger than the screen is made as small as the screen, as far as its minimum allows.
class ScreenFit : public QObject {
    Q_OBJECT
public:
    explicit ScreenFit(QObject* parent = nullptr) : QObject(parent) {}
    // Moves (and if need be shrinks) `window` into the free area of its screen.
    static void keepOnScreen(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
