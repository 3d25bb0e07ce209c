#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class Tfhang;
}
namespace db {
class Dataset;
class DatasetModel;
} // namespace db

// Sound settings: the switch of all signals, the file of each signal, and a try button.
class Tfhang : public QDialog {
    Q_OBJECT
public:
    explicit Tfhang(QWidget* parent = nullptr);
    ~Tfhang() override;

    void FormCreate();
    void BitBtn_hangprobaClick(); // "<- Hangpróba"
    void DBNavigator1Click();     // posts the switch
    void button1Click();          // "Kilépés": posts the switch and closes

    Ui::Tfhang* form() const { return ui.get(); }
    db::Dataset* thang() const { return hang_.get(); }

private:
    void showRow();
    // Stores the file typed for the current signal; false (with a message) when not acceptable.
    bool storeFile();
    void postSwitch();

    std::unique_ptr<Ui::Tfhang> ui;
    std::unique_ptr<db::Dataset> hang_;
    db::DatasetModel* model_ = nullptr;
};
