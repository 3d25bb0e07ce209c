#pragma once
#include "core/ui/RowEditRegister.h"
#include <memory>

namespace Ui {
class Tvarosok;
}

// The town register: postal codes and town names; the customer dialog takes a customer's
// postal code and town from it.
class Tvarosok : public RowEditRegister {
    Q_OBJECT
public:
    explicit Tvarosok(QWidget* parent = nullptr);
    ~Tvarosok() override;

    void DBE_kodKeyPress(); // Enter in the postal code: on to the town name

private:
    std::unique_ptr<Ui::Tvarosok> ui;
};
