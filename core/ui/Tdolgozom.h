#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class Tdolgozom; }
class QLabel;
class QProgressBar;

// The busy window that long operations show (not modally) while they work.
class Tdolgozom : public QDialog {
    Q_OBJECT
public:
    explicit Tdolgozom(QWidget* parent = nullptr);
    ~Tdolgozom() override;

    QLabel* mitcsinalok() const;
    QProgressBar* hol_tartok() const;   // how far the operation is

    // The usual use: show, a range of records, a step text per record, hide.
    void begin(int count);
    void step(int position, const QString& text);
    void finish();
    // A text in the text line and the window shown, its bar running for a wait of unknown
    // length (a request to the authority); an empty text hides it.
    void showText(const QString& text);

private:
    std::unique_ptr<Ui::Tdolgozom> ui;
};

// Created at start-up and kept for the whole run.
extern Tdolgozom* dolgozom;
