#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class Tfcikkimp;
}
class Tfforaktar;
class QLineEdit;

// The product dialog: edits the product register's current row in place.
class Tfcikkimp : public QDialog {
    Q_OBJECT
public:
    explicit Tfcikkimp(Tfforaktar* fforaktar);
    ~Tfcikkimp() override;

    void btenterClick();                     // "Kész"
    void btmegszakitasClick();               // "Mégsem"
    void BbtitjClick();                      // ">": TEAOR code from the code register
    void cvonalkodKeyPress(QLineEdit* edit); // Enter in a bar-code edit
    void reject() override;                  // Escape cancels as "Mégsem"

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void leftControl(QWidget* old, QWidget* now);
    bool numbersOk(); // the price and quantity are numbers

    Tfforaktar* fforaktar_;
    std::unique_ptr<Ui::Tfcikkimp> ui;
    QList<QLineEdit*> barcodes_;
};
