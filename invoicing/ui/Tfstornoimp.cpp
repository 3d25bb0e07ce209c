/*
 * Storno dialog. fill copies a StornoView into read-only fields and loads the storno's item lines
 * from ItemWorkFile into a WorkItemsModel over rows_. Only the storno date can be changed. OK
 * commits that date and accepts the dialog; Cancel, Escape and the close box all pass through
 * reject, which sets cancelled_. The caller then reads cancelled() and stornoKelte().
 */
#include "invoicing/ui/Tfstornoimp.h"
#include "core/routines/NumberBounds.h"
#include "core/ui/Commands.h"
#include "core/ui/GridRows.h"
#include "core/ui/PlainCellDelegate.h"
#include "core/settings/Settings.h"
#include "core/ui/DateField.h"
#include "core/ui/TextFit.h"
#include "invoicing/CurrencyRules.h"
#include "invoicing/WorkItemsModel.h"
#include "ui_Tfstornoimp.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

Tfstornoimp::Tfstornoimp(QWidget* parent) : QDialog(parent), ui(new Ui::Tfstornoimp)
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);

    // The model reads rows_ through a pointer, so rows_ must be replaced before reload is called.
    model_ = new WorkItemsModel(&rows_, this);
    model_->setReadOnly(true);
    model_->setTitle(WorkItemsModel::Afa0, QStringLiteral("0 ért."));
    ui->DBGrid1->setModel(model_);
    PlainCellDelegate::installOn(ui->DBGrid1);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    ui->DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Widths are given per column in order, and the Nev column takes the spare width.
    sizeColumns(ui->DBGrid1, {4, 7, 20, 5, 5, 2, 10, 11, 6, 16, 18}, WorkItemsModel::Nev);
    keepEveryColumnInSight(ui->DBGrid1);

    // The amounts are shown whole up to the largest an invoice takes, sign and currency
    // included, and so are the payment methods and rates.
    for (QLineEdit* e : {ui->Edalap, ui->Edafa, ui->edmindosszesen, ui->edalap_ft, ui->Edafa_ft, ui->edmindosszesen_ft})
        fitToText(e, numberbounds::widestAmount() + QStringLiteral(" [HUF]"));
    fitToText(ui->DBCfizmod, QStringLiteral("Bankkártya"));
    fitToText(ui->Eddevizakod, QStringLiteral("WWW"));

    // Enter in the storno date moves to "&OK".
    ui->DBeszamlakelte_st->installEventFilter(this);
    ui->DBeszamlakelte_st->setCaption(QStringLiteral("stornó számla kelte"));

    connectCommand(ui->BitBtn_ok, &QPushButton::clicked, this, &Tfstornoimp::BitBtn_okClick);
    connectCommand(ui->BitBtn_megse, &QPushButton::clicked, this, &Tfstornoimp::BitBtn_megseClick);
    ui->DBeszamlakelte_st->setFocus();
}

Tfstornoimp::~Tfstornoimp() { delete ui; }

QTableView* Tfstornoimp::grid() const { return ui->DBGrid1; }

void Tfstornoimp::fill(const StornoView& v)
{
    ui->lbl_storno->setText(v.kod_hosszu);
    showWhole(ui->CBMegrendeles, v.RENDMOD, 25);
    showWhole(ui->DBCfizmod, v.FIZMOD);
    // A date the invoice lacks shows empty.
    ui->DBeteljdat->setDate(v.TELJ_DAT);
    ui->DBeszamlakelte->setDate(v.DATUM);
    ui->DBefizhat->setDate(v.FIZ_HAT);
    ui->DBeszamlakelte_st->setDate(v.stornoKelte);
    showWhole(ui->edavnev1, v.AVNEV1);
    showWhole(ui->edavnev2, v.AVNEV2);
    showWhole(ui->Edavcim, v.AVCIM);
    showWhole(ui->edavirszam, v.AVIRSZAM);
    showWhole(ui->edavvaros, v.AVVAROS);
    showWhole(ui->Eddevizakod, v.devizakod);
    showWhole(ui->Edarfolyam, CurrencyRules::rateText(v.arfolyam));
    // Net and VAT are formatted by StornoView::amount; the gross text comes ready from brutto().
    showWhole(ui->Edalap, StornoView::amount(v.netto));
    showWhole(ui->Edafa, StornoView::amount(v.afa));
    showWhole(ui->edmindosszesen, v.brutto());
    // The forint totals, label included, are shown only when showForint is true, and only then
    // filled.
    const bool ft = v.showForint();
    for (QWidget* w : {static_cast<QWidget*>(ui->lbl_osszesenek_ft),
                       static_cast<QWidget*>(ui->edalap_ft),
                       static_cast<QWidget*>(ui->Edafa_ft),
                       static_cast<QWidget*>(ui->edmindosszesen_ft)})
        w->setVisible(ft);
    if (ft) {
        showWhole(ui->edalap_ft, v.nettoFt());
        showWhole(ui->Edafa_ft, v.afaFt());
        showWhole(ui->edmindosszesen_ft, v.bruttoFt());
    }
    rows_ = ItemWorkFile::readStorno();
    // reload must follow the assignment, or the grid keeps showing the previous lines.
    model_->reload();
    ui->DBeszamlakelte_st->setFocus();
}

bool Tfstornoimp::cancelled() const { return cancelled_; }

QDate Tfstornoimp::stornoKelte() const { return ui->DBeszamlakelte_st->date(); }

void Tfstornoimp::BitBtn_okClick()
{
    // A date still being typed is taken first; a refused one keeps the dialog open.
    if (ui->DBeszamlakelte_st->commit())
        accept();
}

void Tfstornoimp::BitBtn_megseClick() { reject(); }

void Tfstornoimp::reject()
{
    // cancelled_ is set before the dialog closes. accept never sets it, so every way out except OK
    // counts as cancelled.
    cancelled_ = true;
    QDialog::reject();
}

bool Tfstornoimp::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Return and Enter are consumed even when the date is refused, so they never reach a
        // default button and cannot close the dialog with a bad date.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (ui->DBeszamlakelte_st->commit())
                ui->BitBtn_ok->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
