#pragma once
#include "core/report/PreparedReport.h"
#include "invoicing/InvoiceClosing.h"
#include "invoicing/InvoiceRegister.h"
#include <QDialog>
#include <functional>

namespace Ui {
class Teladasok;
}
namespace db {
class DatasetModel;
}
class QAction;
class QMenu;
class QTableView;
class Tszamlaimp1;
class Tfstornoimp;
class InvoiceStorno;

// Register of the invoices of one kind (forint here, foreign currency in its subclass):
// headers, the current invoice's items, and the operations new, copy and modify around
// the item dialog, closing and reporting, printing.
class Teladasok : public QDialog {
    Q_OBJECT
public:
    explicit Teladasok(QWidget* parent = nullptr);
    ~Teladasok() override;

    const InvoiceKind& kind() const { return reg_->kind(); }

    InvoiceRegister* reg() const { return reg_; }
    db::Dataset* Table1() const { return reg_->Table1; }
    db::Dataset* Table2() const { return reg_->Table2; }

    void FormCreate();
    void FormActivate();
    void BitBtn1Click();             // "Kilépés"
    void BitBtn2Click();             // "Új számla"
    void BitBtn_uj_masolvaClick();   // "Új, másolva"
    void BitBtn4Click();             // "Javítja"
    void BitBtn3Click();             // "Számlázás"
    void BitBtn6Click();             // "Elönézet"
    void BitBtn9Click();             // "Bizonylat lezárása"
    void BitBtn_onkentClick();       // "Számla online feladása adóhatóság felé saját döntés alapján."
    void Btn_status_ellClick();      // "Számla NAV státuszának lekérdezése"
    void BitBtn_stronozas_ujClick(); // "Stornózás"
    void storno_datum_jav();         // "Javítja" on an open storno invoice
    void BitBtn5Click() {}           // "Sztornó,javító számla" of the pop-up menu: nothing
    void BitBtn7Click();             // "Beérkezés törlése"
    void BitBtn8Click();             // manual report mark
    void Button1Click() {}           // Enter in the header grid
    void modositas();
    void tetelbeolv();
    void tetelki();

    // Shows the item dialog; tests and the screenshot driver put their own hand here.
    std::function<void(Tszamlaimp1&)> itemDialogRunner;
    // Shows the storno dialog, likewise.
    std::function<void(Tfstornoimp&)> stornoDialogRunner;
    // Sends the invoice's pages to the printer (default: the chosen printer, no dialog)
    // and shows the preview (default: the preview window); tests render them to PDF.
    std::function<bool(const report::PreparedReport&)> printRunner;
    std::function<void(std::shared_ptr<const report::PreparedReport>)> previewRunner;
    // The send and the status query the closing buttons use; tests may put their own here.
    std::function<InvoiceClosing::Reporting()> sendOverride;
    QList<QAction*> shortcutActions() const { return shortcuts_; }
    QTableView* headerGrid() const;
    QTableView* itemGrid() const;
    db::DatasetModel* headerModel() const { return model2_; }

protected:
    Teladasok(const InvoiceKind& kind, QWidget* parent);
    void changeEvent(QEvent* e) override;

private:
    void createInvoiceModels(bool foreign);
    void createItemModel(bool foreign);
    void runItemDialog();
    // A storno or a storno's date change: begun, the storno dialog shown, confirmed or cancelled.
    void runStorno(const std::function<platform::Outcome(InvoiceStorno&)>& begin);
    InvoiceClosing::Reporting reporting();
    void closingAction(const std::function<platform::Outcome()>& action);
    void attachGrid(QTableView* grid, db::DatasetModel* model, int stretch = -1);
    void attachPageGrid(int page);
    void followSelection(QTableView* grid);
    void showCurrent();
    void loadPaymentDate();
    void paymentDateEdited(const QDate& d);

    Ui::Teladasok* ui;
    InvoiceRegister* reg_;
    db::DatasetModel* model2_ = nullptr;
    db::DatasetModel* model3_ = nullptr;
    db::DatasetModel* model4_ = nullptr;
    db::DatasetModel* itemModel_ = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QList<QAction*> shortcuts_;
};

// The registers while they are open; cleared when they close.
extern Teladasok* eladasok;
extern Teladasok* eladasok_deviza;
