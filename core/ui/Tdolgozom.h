#pragma once
#include <QDialog>
#include <array>
#include <memory>

namespace Ui {
class Tdolgozom;
}
class QLabel;
class QProgressBar;

// The busy window that long operations show (not modally) while they work.
class Tdolgozom : public QDialog {
    Q_OBJECT
public:
    explicit Tdolgozom(QWidget* parent = nullptr);
    ~Tdolgozom() override;

    QLabel* mitcsinalok() const;
    QProgressBar* hol_tartok() const; // how far the operation is

    // The usual use: show, a range of records, a step text per record, hide.
    void begin(int count);
    void step(int position, const QString& text);
    void finish();
    // A text in the text line and the window shown, its bar running for a wait of unknown
    // length (a request to the authority); an empty text hides it.
    void showText(const QString& text);

    // Work that goes on beside the event loop (a backup, a restore): the window is shown over
    // the whole program, so that no other command can be given, and cannot be closed until
    // endWork(); showWork() moves its text and bar (0 to 1).
    void startWork();
    void showWork(const QString& text, double progress);
    void endWork();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void bringUp();
    std::unique_ptr<Ui::Tdolgozom> ui;
    bool working_ = false;
    std::array<int, 3> before_{}; // the bar's range and value before startWork()
};

// Created at start-up and kept for the whole run.
extern Tdolgozom* dolgozom;
