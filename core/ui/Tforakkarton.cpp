/*
 * Shows one product's stock card in a read-only grid of eight columns. The constructor only builds
 * the empty model, sizes the columns and wires the exit button. The rows come when the window is
 * first shown: showEvent runs FormActivate, which hands the work-directory path of forg100.dbf and
 * the product code to stockcard::card. FormActivate keeps the returned lines in lines_ and copies
 * them into the model one row per line. The filled_ flag makes that happen once per dialog.
 */
#include "core/ui/Tforakkarton.h"
#include "core/ui/GridRows.h"
#include "core/routines/NumberBounds.h"
#include "core/routines/NumberText.h"
#include "core/ui/PlainCellDelegate.h"
#include "core/models/FigureRole.h"
#include "ui_Tforakkarton.h"
#include "core/settings/Settings.h"
#include "core/ui/Commands.h"
#include "core/platform/WorkDir.h"
#include <QHeaderView>
#include <QStandardItemModel>

Tforakkarton::Tforakkarton(const QString& karton_cikkszam, const QString& karton_cikknev, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tforakkarton>()), cikkszam_(karton_cikkszam), cikknev_(karton_cikknev)
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    // The model starts with zero rows and eight columns, matching the eight header labels and the
    // eight items FormActivate appends per row; the three figure columns are the last three.
    model_ = new QStandardItemModel(0, 8, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("Biz.szám"),
                                       QStringLiteral("Dátum"),
                                       QStringLiteral("Bizonylat tipus"),
                                       QStringLiteral("Vevő"),
                                       QStringLiteral("vevőnév"),
                                       QStringLiteral("Elad.me"),
                                       QStringLiteral("Egységár"),
                                       QStringLiteral("Egyenleg ")});
    ui->DBGrid1->setModel(model_);
    ui->DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The row height follows the grid's font, so with a font 14 pixels high each row is 20 pixels.
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(ui->DBGrid1->fontMetrics().height() + 6);
    // Quantities and prices as wide as the largest an invoice takes; a balance beyond them
    // shows "###" until its column is widened.
    PlainCellDelegate::installOn(ui->DBGrid1);
    // The buyer's name takes what room is left; the balance is never pushed out of sight.
    const int quantity = int(numbertext::quantity(-numberbounds::kQuantity).size());
    // The bound is negated before formatting so that the minus sign is counted in the column's
    // width.
    const int price = int(numbertext::amount(-numberbounds::kPrice).size());
    // There is one width per column, in the order of the header labels; the quantity width serves
    // both the sold quantity and the balance.
    sizeColumns(ui->DBGrid1, {12, 12, 16, 8, 20, quantity, price, quantity}, 4);
    keepEveryColumnInSight(ui->DBGrid1);
    connectCommand(ui->button1, &QPushButton::clicked, this, &Tforakkarton::Button1Click);
}

Tforakkarton::~Tforakkarton() = default;

void Tforakkarton::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    runCommand([this] { FormActivate(); }); // shown, not a command: the window stays open empty
}

void Tforakkarton::FormActivate()
{
    // Built once: a message box on top and back does not build it again.
    if (filled_)
        return;
    // The flag is set before the fetch, so a fetch that throws is not tried again on a later show.
    filled_ = true;
    ui->Ed_cikkszam->setText(cikkszam_);
    ui->Ed_cikknev->setText(cikknev_);
    const QString file = platform::workPath(QStringLiteral("forg100.dbf"));
    lines_ = stockcard::card(file, cikkszam_);
    // Builds one right-aligned figure cell: the text comes from the given formatter, and
    // FigureRole marks the cell as a figure for the grid's delegates.
    auto num = [&](double v, QString (*format)(double)) {
        auto* it = new QStandardItem(format(v));
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        it->setData(true, db::FigureRole);
        return it;
    };
    model_->removeRows(0, model_->rowCount());
    // std::as_const keeps the range loop from detaching the shared QVector.
    for (const stockcard::Line& l : std::as_const(lines_)) {
        model_->appendRow({new QStandardItem(l.kod),
                           new QStandardItem(l.datum),
                           new QStandardItem(l.mozgasnev),
                           new QStandardItem(l.vevokod),
                           new QStandardItem(l.vevonev),
                           num(l.kiKeszlet, &numbertext::quantity),
                           num(l.kiEgysegar, &numbertext::amount),
                           num(l.egyenlegMe, &numbertext::quantity)});
    }
    // A card with no lines leaves the grid without a current row.
    if (model_->rowCount() > 0)
        ui->DBGrid1->setCurrentIndex(model_->index(0, 0));
}

void Tforakkarton::Button1Click() { accept(); }
