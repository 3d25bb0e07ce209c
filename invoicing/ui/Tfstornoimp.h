#pragma once
#include "invoicing/InvoiceStorno.h"
#include "invoicing/ItemWorkFile.h"
#include <QDialog>

namespace Ui {
class Tfstornoimp;
}
class WorkItemsModel;
class QTableView;

// "Bizonylat sztornózása": shows the invoice being cancelled (or the storno whose date
// changes) with its amounts and lines, and takes the storno's issue date. The register
// fills it and reads the answer: confirmed with a date, or cancelled.
class Tfstornoimp : public QDialog {
    Q_OBJECT
public:
    explicit Tfstornoimp(QWidget* parent = nullptr);
    ~Tfstornoimp() override;

    // The controls from these values, the grid from the storno work file.
    void fill(const StornoView& v);
    bool cancelled() const;
    QDate stornoKelte() const;
    QTableView* grid() const;

    void BitBtn_okClick();    // "&OK"
    void BitBtn_megseClick(); // "Megszakitás"
    // Escape and the window's close box cancel: an accidental close creates nothing.
    void reject() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    Ui::Tfstornoimp* ui;
    QVector<WorkItem> rows_;
    WorkItemsModel* model_;
    bool cancelled_ = false;
};
