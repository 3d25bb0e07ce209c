#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class Tfnavonline_indy_user_test;
}

// "Online teszt": the technical user's four values entered, saved, reloaded and tried with a
// token exchange against the authority. The password is never shown back: the field stays
// empty while a stored one is kept. The keys are masked unless asked for.
class Tfnavonline_indy_user_test : public QDialog {
    Q_OBJECT
public:
    explicit Tfnavonline_indy_user_test(QWidget* parent = nullptr);
    ~Tfnavonline_indy_user_test() override;

    void FormCreate();
    void BitBtn1Click(); // "Kilépés"
    void BitBtn2Click(); // reload
    void BitBtn3Click(); // save
    void BitBtn4Click(); // connection test

    // 0: no test of the data shown, 1: the last test succeeded, 2: it failed.
    int result() const { return result_; }
    Ui::Tfnavonline_indy_user_test* form() const { return ui.get(); }

    static QStringList infoLines();

private:
    void showStored();
    void showPasswordHint();
    void setResult(int picture);
    void clearResult(); // the picture and the "OK" go: the data shown have not been tested

    std::unique_ptr<Ui::Tfnavonline_indy_user_test> ui;
    int result_ = 0;
};
