#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class Tfnav_ptgszlah_export;
}
class DeclarantPanel;
class DeclarantRows;

// The monthly PTGSZLAH form export window, with the declarant data it keeps: the taxpayer's
// address (the `system` row), the mailing address and the cash-receiving places.
// Created for one opening. Needs the work tables of "PTGSZLA adatbázis előállitása".
class Tfnav_ptgszlah_export : public QDialog {
    Q_OBJECT
public:
    explicit Tfnav_ptgszlah_export(QWidget* parent = nullptr);
    ~Tfnav_ptgszlah_export() override;

    // Handlers
    void honapokChange();
    void Btn_datumClick(); // "Adatfeladás elkészítése"
    void button1Click();

    Ui::Tfnav_ptgszlah_export* form() const { return ui.get(); }
    DeclarantPanel* panel(int i) const { return panels_[i]; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void storeEdits();

    std::unique_ptr<Ui::Tfnav_ptgszlah_export> ui;
    std::unique_ptr<DeclarantRows> system_, ptgszla_, penzatv_;
    DeclarantPanel* panels_[3] = {};
};
