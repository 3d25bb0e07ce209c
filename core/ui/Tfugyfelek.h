#pragma once
#include "core/ui/RegisterWindow.h"
#include <memory>

namespace Ui {
class Tfugyfelek;
}
namespace db {
class FieldBinder;
}

// The customer register: keeps `ugyfelek`, checks tax numbers, and picks the buyer of an
// invoice or a list.
class Tfugyfelek : public RegisterWindow {
    Q_OBJECT
public:
    explicit Tfugyfelek(QWidget* parent = nullptr);
    ~Tfugyfelek() override;

    // The customer dialog's result: cancelled after its "Mégsem".
    RowEditMode szerkesztesi_mod = RowEditMode::Idle;

    void BitBtn1Click();               // "Új"
    void BitBtn3Click();               // "Javítja"
    void BitBtn4Click();               // "Töröl"
    void BitBtn2Click();               // "Nyomtatás"
    void BitBtnadoszamellClick();      // formal check of the current customer
    void BitBtn5Click();               // "Mind->"
    void BitBtn_adoszam_navellClick(); // check at the authority
    // The two checks of one customer named by its id, whichever row is current (the
    // customer dialog runs them on the record it edits).
    void checkTaxNumber(qint64 id);
    void checkTaxNumberAtAuthority(qint64 id);

protected:
    void activated() override;

private:
    void editInDialog();

    std::unique_ptr<Ui::Tfugyfelek> ui;
    db::FieldBinder* binder_;
};
