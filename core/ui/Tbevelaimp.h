#pragma once
#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class Tbevelaimp;
}
namespace db {
class FieldBinder;
}
class Tfugyfelek;

// The customer dialog: edits the customer register's current row in place.
class Tbevelaimp : public QDialog {
    Q_OBJECT
public:
    explicit Tbevelaimp(Tfugyfelek* fugyfelek);
    ~Tbevelaimp() override;

    void btirszamClick();                  // ">": town by postal code
    void BitBtn_cimegybenClick();          // joins the address parts
    void BitBtn1Click();                   // ">>>": EU tax number
    void BitBtn_adoszam_ell_formaiClick(); // "Adószám ellenőrzés": its form
    void BitBtn_adoszam_ell_navClick();    // "Adószám ellenőrzése ( NAV adatbázisban )"
    void Button1Click();                   // "Rendben"
    void btmegseClick();                   // "Mégsem"
    void reject() override;                // Escape and the close box cancel as "Mégsem"

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void showCheckDate();
    bool paymentDaysOk(); // the payment days are a number
    void postAndCheck(const std::function<void(qint64)>& check);

    Tfugyfelek* fugyfelek_;
    std::unique_ptr<Ui::Tbevelaimp> ui;
    db::FieldBinder* binder_;
    qint64 id_ = -1; // the customer edited, once stored
};
