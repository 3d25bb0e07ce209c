#pragma once
#include "core/ui/RegisterWindow.h"
#include <memory>

namespace Ui {
class Tnaptar;
}

// The named days, each with its weekday in the year of the year box. Created for one use.
class Tnaptar : public RegisterWindow {
    Q_OBJECT
public:
    explicit Tnaptar(QWidget* parent = nullptr);
    ~Tnaptar() override;

    int year() const { return year_; }
    // The year box was left or confirmed: a year that is not one is refused.
    void cmbaktevChanged();

private:
    std::unique_ptr<Ui::Tnaptar> ui;
    int year_;
};
