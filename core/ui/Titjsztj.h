#pragma once
#include "core/ui/RowEditRegister.h"
#include <memory>

namespace Ui {
class Titjsztj;
}

// The classification-code register (TEAOR): the codes products and invoice items carry.
class Titjsztj : public RowEditRegister {
    Q_OBJECT
public:
    explicit Titjsztj(QWidget* parent = nullptr);
    ~Titjsztj() override;

    void button22Click(); // "Listáz"

private:
    std::unique_ptr<Ui::Titjsztj> ui;
};
