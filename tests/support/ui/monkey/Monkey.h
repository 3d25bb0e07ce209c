#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <random>

class QWidget;

// Sends one random user action per timer tick to the active window. The ticks also come
// inside the event loops of modal dialogs, so the monkey goes on in whatever dialog opens.
class Monkey : public QObject {
    Q_OBJECT
public:
    Monkey(quint32 seed, int seconds, int hangSeconds, QWidget* mainWindow);
    ~Monkey() override;
    void start();
    long long actions() const { return actions_; }

private:
    void next();
    void tick();
    void act(QWidget* target);
    bool neutralize(QWidget* modal);
    void finish();
    QWidget* target() const;
    QWidget* focusIn(QWidget* target) const;
    void log(const QString& what, QWidget* on);
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return pick(100) < percent; }

    void pressKey(QWidget* target);
    void typeJunk(QWidget* target);
    void paste(QWidget* target);
    void click(QWidget* target);
    void triggerAction(QWidget* target);

    std::mt19937 rng_;
    quint32 seed_;
    int seconds_;
    QPointer<QWidget> main_;
    QElapsedTimer clock_;
    long long actions_ = 0;
    bool finishing_ = false;
    bool stopped_ = false;
    QVector<QPointer<QWidget>> busyTargets_; // windows the ticks on the stack act on
};
