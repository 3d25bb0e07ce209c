#pragma once
#include "core/ui/RegisterWindow.h"
#include <memory>

namespace Ui {
class Tfforaktar;
}

// The product register: keeps `cikktorzs` and picks the product of an invoice item or a
// stock card.
class Tfforaktar : public RegisterWindow {
    Q_OBJECT
public:
    explicit Tfforaktar(QWidget* parent = nullptr);
    ~Tfforaktar() override;

    // Insert or modify while the product dialog is open; cancelled after its "Mégsem".
    RowEditMode szerkesztesi_mod = RowEditMode::Idle;

    void BitBtn1Click(); // "Új"
    void BitBtn2Click(); // "Javít"
    void BitBtn4Click(); // "Töröl"
    void BitBtn3Click(); // "Nyomtatás"

private:
    std::unique_ptr<Ui::Tfforaktar> ui;
};
