#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class Tcimlap;
}

// The cover shown while the program starts.
class Tcimlap : public QDialog {
    Q_OBJECT
public:
    explicit Tcimlap(QWidget* parent = nullptr);
    ~Tcimlap() override;

private:
    std::unique_ptr<Ui::Tcimlap> ui;
};
