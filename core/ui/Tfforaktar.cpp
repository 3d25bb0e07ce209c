/*
 * The product register window over adat->tcikktorzs. It sets up a grid of six columns with a
 * computed gross price, plus the memo editor. Four commands are offered, each by button and by
 * popup: new, modify, delete and print. New and modify set szerkesztesi_mod and open a Tfcikkimp
 * over the current row through editRowIn. The grid then takes the focus back.
 */
#include "core/ui/Tfforaktar.h"
#include "core/routines/NumberText.h"
#include "core/registers/ProductRules.h"
#include "core/registers/RegisterCodes.h"
#include "core/db/Tadat.h"
#include "core/db/DbError.h"
#include "core/platform/Dialogs.h"
#include "core/platform/ShowErrors.h"
#include "core/ui/FieldBinder.h"
#include "core/ui/RegisterLists.h"
#include "core/ui/Tfcikkimp.h"
#include "ui_Tfforaktar.h"

namespace {

QList<db::GridColumn> productColumns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    auto c = &RegisterWindow::column;
    auto price = [](const QVariant& v) { return numbertext::amount(v); };
    // Net and gross both name ELADAR. The gross value comes from the whole record through
    // bruttoEgysegar; both are shown in the amount format.
    db::GridColumn rate = c(QStringLiteral("AFA"), QStringLiteral("AFA"), 4, right);
    rate.figure = true;
    db::GridColumn net = c(QStringLiteral("ELADAR"), QStringLiteral("Nettó eladási ár ( Ft)"), 20, right);
    net.format = price;
    net.figure = true;
    db::GridColumn gross = c(QStringLiteral("ELADAR"), QStringLiteral("Bruttó eladási ár (Ft)"), 20, right);
    gross.compute = [](const db::Record& r) { return productrules::bruttoEgysegar(r); };
    gross.format = price;
    gross.figure = true;
    return {
        c(QStringLiteral("KOD"), QStringLiteral("Sorsz."), 6, left),
        c(QStringLiteral("NEV"), QStringLiteral("Megnevezés"), 36, left),
        c(QStringLiteral("MEGYSEG"), QStringLiteral("M.e."), 5, left),
        rate,
        net,
        gross,
    };
}

} // namespace

Tfforaktar::Tfforaktar(QWidget* parent)
    : RegisterWindow(RegisterDescription::products(), adat->tcikktorzs, parent), ui(std::make_unique<Ui::Tfforaktar>())
{
    ui->setupUi(this);
    runCommand([this] { search().open(); }); // the window opens also when its rows cannot be read
    setUpRegister({ui->DBGrid1, ui->betuk, ui->button1, ui->button3, nullptr, nullptr, ui->mszuro, ui->msturomezonev},
                  productColumns());
    ui->button3->hide();
    auto* binder = new db::FieldBinder(dataset(), this);
    binder->bind(ui->DBMemo1, QStringLiteral("INFORMACIO"));
    // The memo is handed to the register as an editor of the current row, besides being bound to
    // INFORMACIO.
    addRowEditors({ui->DBMemo1});
    connectCommand(ui->BitBtn1, &QPushButton::clicked, this, &Tfforaktar::BitBtn1Click);
    connectCommand(ui->button2, &QPushButton::clicked, this, &Tfforaktar::BitBtn2Click);
    connectCommand(ui->BitBtn4, &QPushButton::clicked, this, &Tfforaktar::BitBtn4Click);
    connectCommand(ui->BitBtn3, &QPushButton::clicked, this, &Tfforaktar::BitBtn3Click);
    addStandardPopup(
        [this] { BitBtn1Click(); }, [this] { BitBtn2Click(); }, [this] { BitBtn4Click(); }, [this] { BitBtn3Click(); });
}

Tfforaktar::~Tfforaktar() = default;

void Tfforaktar::BitBtn1Click()
{
    // The mode is set before the code search. Grid updates are off while the filter is lifted and
    // the new code is sought. Both the error path and the normal path turn them back on.
    szerkesztesi_mod = RowEditMode::Insert;
    grid()->setUpdatesEnabled(false);
    registercodes::ProductCode code;
    try {
        // A filter that cannot be lifted still leaves the new code to be found.
        runCommand([this] { search().setWordFilter(QString(), QString()); });
        code = registercodes::newProductCode(*dataset());
    } catch (const db::DbError& e) {
        grid()->setUpdatesEnabled(true);
        platform::showError(e);
        return;
    }
    if (code.gapSearched)
        platform::dialogs().message(QStringLiteral("Elérte a kódszámrendszer felső határát.\n"
                                                   "Lassú müködésű kódhézag keresés következik."));
    grid()->setUpdatesEnabled(true);
    // An empty code means no new row can be added. The message is shown and the register window
    // itself is closed.
    if (code.code.isEmpty()) {
        platform::dialogs().message(QStringLiteral("Nincs lehetőség uj tétel felvitelére.\n"
                                                   "Kérjen tanácsot a program szerzőjétől."));
        reject();
        return;
    }
    // The grid takes the focus whether or not the row was stored.
    runCommand([&] {
        // The new row is filled with the found code before the dialog opens, so the dialog shows
        // the prepared row.
        productrules::fillNewProduct(*dataset(), code.code);
        Tfcikkimp dlg(this);
        editRowIn(dlg, szerkesztesi_mod);
    });
    grid()->setFocus();
}

void Tfforaktar::BitBtn2Click()
{
    // With no rows there is nothing to modify or delete; both commands return without a message.
    if (dataset()->isEmpty())
        return;
    szerkesztesi_mod = RowEditMode::Modify;
    // The grid takes the focus whether or not the row was stored.
    runCommand([this] {
        Tfcikkimp dlg(this);
        // The row is put into edit before editRowIn, so the dialog's changes go to the existing
        // row.
        dataset()->edit();
        editRowIn(dlg, szerkesztesi_mod);
    });
    grid()->setFocus();
}

void Tfforaktar::BitBtn4Click()
{
    if (dataset()->isEmpty())
        return;
    // Only a "yes" removes the current row.
    if (platform::dialogs().question(QStringLiteral(" Valoban akarja törölni az adatsort ?")))
        dataset()->remove();
}

void Tfforaktar::BitBtn3Click() { raklistakodPrint(this, *dataset()); }
