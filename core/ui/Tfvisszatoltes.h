#pragma once
#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class Tfvisszatoltes;
}

// The restore window: chooses a backup archive, checks it, saves the current data, lets go
// of the database, puts the archive back and has the program started again.
class Tfvisszatoltes : public QDialog {
    Q_OBJECT
public:
    explicit Tfvisszatoltes(QWidget* parent = nullptr);
    ~Tfvisszatoltes() override;

    void FormCreate();
    void BitBtn1Click();   // "Mentés keresése -->"
    void bt_mentesClick(); // "-> Betöltés indítása"
    void button1Click();   // "Kilépés": changes nothing

    // True once the data was put back: the program has to end.
    bool restored() const { return restored_; }
    Ui::Tfvisszatoltes* form() const { return ui.get(); }

    // How the archive is chosen and how the program is started again (tests replace them).
    static std::function<QString(QWidget*, const QString& folder)>& chooser();
    static std::function<void()>& restarter();

private:
    // Whether the working directory holds any of the data a restore replaces.
    static bool hasDataToKeep();
    std::unique_ptr<Ui::Tfvisszatoltes> ui;
    bool restored_ = false;
};
