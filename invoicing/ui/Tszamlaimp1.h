#pragma once
#include "invoicing/ItemEntry.h"
#include <QDialog>
#include <QHash>

namespace Ui {
class Tszamlaimp1;
}
namespace db {
class FieldBinder;
}
class InvoiceRegister;
class WorkItemsModel;
class QAction;
class DateField;
class QTableView;

// Item dialog of one invoice, forint or foreign currency as the register's kind says:
// edits the register's current header in place and the lines in the work file. Never
// posts and never commits.
class Tszamlaimp1 : public QDialog {
    Q_OBJECT
public:
    Tszamlaimp1(InvoiceRegister* reg, QWidget* parent = nullptr);
    ~Tszamlaimp1() override;

    ItemEntry& entry() { return entry_; }
    WorkItemsModel* model() const { return model_; }
    QTableView* grid() const;
    QList<QAction*> shortcutActions() const { return shortcuts_; }

    void FormCreate();
    void FormActivate();
    void BitBtn3Click(); // "Vásárló ->"
    void DBcfizmodExit();
    void BitBtn4Click();        // "<" fulfilment date
    void BitBtn5Click();        // "<" issue date
    void BitBtn6Click();        // "<" payment deadline
    void ed_vonalkodKeyPress(); // Enter in the bar-code field
    void DBGrid1KeyDown(int key);
    void DBGrid1CellClick(const QModelIndex& index);
    void DBGrid1ColExit(int column);
    void BBTmennyiClick();  // "Értéke"
    void ed_arfolyamExit(); // leaving the rate (foreign currency)
    void BitBtn1Click();    // "Kész"
    void BitBtn2Click();    // "Mégsem"
    void FormClose();

    // Escape and the window's close box are "Mégsem".
    void reject() override;
    void done(int r) override;

    // "Kész" saved the invoice.
    bool saved() const { return saved_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void setUpGrid();
    void bindHeader(bool foreign);
    void connectCommands(bool foreign);
    void chainEnter(bool foreign);
    void addShortcuts(bool foreign);
    void pickDate(DateField* edit, QWidget* next);
    void chooseProduct(int row, bool byClick = false);
    void chooseClassification(int row);
    void showTotals();
    void showRate();
    void showBuyer();
    void setColumn(int row, int column);
    static bool navKategoriaPasses(QEvent* e);

    Ui::Tszamlaimp1* ui;
    InvoiceRegister* reg_;
    ItemEntry entry_;
    WorkItemsModel* model_;
    db::FieldBinder* binder_;
    QList<QAction*> shortcuts_;
    QHash<QObject*, QWidget*> enterNext_;
    bool activated_ = false;
    bool closed_ = false;
    bool saved_ = false; // "Kész" saved the invoice
    // The lines into the work file, then header and items into the database; false (the
    // message shown, everything typed kept) when either fails.
    bool save();
};
