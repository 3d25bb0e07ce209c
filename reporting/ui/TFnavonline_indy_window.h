#pragma once
#include "reporting/TFnavonline_indy.h"
#include <QDialog>
#include <memory>

namespace Ui {
class TFnavonline_indy;
}
namespace db {
class DatasetModel;
}

// "Online diagnosztika": the online client shown. The send records in a grid, each
// operation run by hand on the selected record, the requests and replies in text pages.
class TFnavonline_indy_window : public QDialog {
    Q_OBJECT
public:
    explicit TFnavonline_indy_window(QWidget* parent = nullptr);
    ~TFnavonline_indy_window() override;

    void PngBitBtn_tokenexchangeClick();
    void BitBtn_manageInvoiceClick();
    void BitBtn_QueryInvoiceStatusClick();
    void BitBtn_vevoadoszam_ellClick(); // the developer's own tax number
    void btn_vegeClick();

    TFnavonline_indy& client() const { return *client_; }
    Ui::TFnavonline_indy* form() const { return ui.get(); }

private:
    // Runs an operation on the selected record, then shows what it left.
    template <class F>
    void onSelected(F&& operation);
    // An operation's message, if it has one, in a box.
    void tell(const TFnavonline_indy::Result& r);
    void showTexts();
    void showRecord();
    void selectCurrent();

    std::unique_ptr<Ui::TFnavonline_indy> ui;
    std::unique_ptr<TFnavonline_indy> client_;
    db::DatasetModel* model_ = nullptr;
};
