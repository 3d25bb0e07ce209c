/*
 * Declares the about dialog, which owns its designer form and closes through Button1Click.
 */
#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class Tabout_kv;
}

// The about box ("Impresszum").
class Tabout_kv : public QDialog {
    Q_OBJECT
public:
    explicit Tabout_kv(QWidget* parent = nullptr);
    // Defined in the .cpp, where Ui::Tabout_kv is a complete type that the unique_ptr can delete.
    ~Tabout_kv() override;

    void Button1Click(); // "Bezárás"

private:
    std::unique_ptr<Ui::Tabout_kv> ui;
};
