/*
 * Runs the customer register on adat->tugyfelek. The constructor opens the search, lays out the
 * grid, binds the two memo fields and connects the buttons and the popup menu to the handlers
 * here. New and changed rows are edited in the Tbevelaimp dialog through editInDialog, and
 * afterwards the search order is applied again. Tax-number checks run for the current row, or
 * through BitBtn5Click for every row. When the global busy window ::dolgozom exists, progress is
 * shown in it.
 */
#include "core/ui/Tfugyfelek.h"
#include "core/ui/Tdolgozom.h"
#include "core/registers/CustomerRules.h"
#include "core/registers/RegisterCodes.h"
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/db/DbError.h"
#include "core/platform/Dialogs.h"
#include "core/platform/ShowErrors.h"
#include "core/ui/FieldBinder.h"
#include "core/ui/Tbevelaimp.h"
#include "ui_Tfugyfelek.h"
#include <QApplication>

namespace {

// A null value shows as an empty cell rather than "Nem"; any nonzero number, for example 1, gives
// "Igen", and 0 gives "Nem".
QString yesNo(const QVariant& v)
{
    if (v.isNull())
        return {};
    return v.toInt() != 0 ? QStringLiteral("Igen") : QStringLiteral("Nem");
}

// Builds the grid's columns in display order. Three of them are built beforehand because they need
// a formatter or the figure flag set on the value RegisterWindow::column returns.
QList<db::GridColumn> customerColumns()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    auto c = &RegisterWindow::column;
    db::GridColumn ok = c(QStringLiteral("adoszama_ervenyes"), QStringLiteral("A.OK"), 4, Qt::AlignLeft | Qt::AlignVCenter);
    ok.format = yesNo;
    // The day and discount columns are right-aligned and flagged as figures, like the numeric
    // cells of the other grids.
    db::GridColumn days = c(QStringLiteral("ATUT_HAT"), QStringLiteral("N"), 3, right);
    days.figure = true;
    db::GridColumn discount = c(QStringLiteral("KEDVEZMENY"), QStringLiteral("K%"), 3, right);
    discount.figure = true;
    return {
        c(QStringLiteral("KOD"), QStringLiteral("Sorszám"), 6, Qt::AlignLeft | Qt::AlignVCenter),
        c(QStringLiteral("NEV1"), QStringLiteral("Megnevezése"), 26, Qt::AlignLeft | Qt::AlignVCenter),
        c(QStringLiteral("IRSZAM"), QStringLiteral("Irszám"), 5, Qt::AlignLeft | Qt::AlignVCenter),
        c(QStringLiteral("VAROS"), QStringLiteral("Település"), 14, Qt::AlignLeft | Qt::AlignVCenter),
        c(QStringLiteral("CIM"), QStringLiteral("Cím"), 18, Qt::AlignLeft | Qt::AlignVCenter),
        c(QStringLiteral("FIZMOD"), QStringLiteral("Fizmód"), 9, Qt::AlignLeft | Qt::AlignVCenter),
        days,
        discount,
        c(QStringLiteral("ADOSZAM"), QStringLiteral("Adószáma"), 13, Qt::AlignLeft | Qt::AlignVCenter),
        ok,
        c(QStringLiteral("nav_kategoria"), QStringLiteral("NAV kategória"), 20, Qt::AlignLeft | Qt::AlignVCenter),
    };
}

} // namespace

Tfugyfelek::Tfugyfelek(QWidget* parent)
    : RegisterWindow(RegisterDescription::customers(), adat->tugyfelek, parent), ui(std::make_unique<Ui::Tfugyfelek>())
{
    ui->setupUi(this);
    // FormCreate; the window opens also when its rows cannot be read.
    runCommand([this] { search().open(); });
    setUpRegister({ui->DBGrid1, ui->betuk, ui->button2, ui->button3, ui->sorszam, ui->vevonev, ui->mszuro, ui->msturomezonev},
                  customerColumns());
    ui->sorszam->setChecked(true);
    ui->button3->hide();
    ui->BitBtn_adoszam_navell->setText(QStringLiteral(" Belföldi adószám érvényesség\nellenörzése a NAV adatbázisban"));
    ui->BitBtnadoszamell->setText(QStringLiteral(" Belföldi adószám \nformai ellenörzése"));
    binder_ = new db::FieldBinder(dataset(), this);
    binder_->bind(ui->DBMemo1, QStringLiteral("INFORMACIO"));
    binder_->bind(ui->DBM_nav_info, QStringLiteral("informacio_nav"));
    addRowEditors({ui->DBMemo1, ui->DBM_nav_info});

    connectCommand(ui->BitBtn1, &QPushButton::clicked, this, &Tfugyfelek::BitBtn1Click);
    connectCommand(ui->BitBtn3, &QPushButton::clicked, this, &Tfugyfelek::BitBtn3Click);
    connectCommand(ui->BitBtn4, &QPushButton::clicked, this, &Tfugyfelek::BitBtn4Click);
    connectCommand(ui->BitBtn2, &QPushButton::clicked, this, &Tfugyfelek::BitBtn2Click);
    connectCommand(ui->BitBtnadoszamell, &QPushButton::clicked, this, &Tfugyfelek::BitBtnadoszamellClick);
    connectCommand(ui->BitBtn5, &QPushButton::clicked, this, &Tfugyfelek::BitBtn5Click);
    connectCommand(ui->BitBtn_adoszam_navell, &QPushButton::clicked, this, &Tfugyfelek::BitBtn_adoszam_navellClick);
    // The popup's four entries call the same handlers as the New, Edit, Delete and Print buttons,
    // so menu and buttons behave alike.
    addStandardPopup(
        [this] { BitBtn1Click(); }, [this] { BitBtn3Click(); }, [this] { BitBtn4Click(); }, [this] { BitBtn2Click(); });
}

Tfugyfelek::~Tfugyfelek() = default;

// Runs on every activation, so the authority check becomes available or unavailable as the setting
// changes.
void Tfugyfelek::activated() { ui->BitBtn_adoszam_navell->setEnabled(settings().internet_elerheto); }

void Tfugyfelek::editInDialog()
{
    Tbevelaimp dlg(this);
    // Reset before each edit, so a result left by an earlier dialog is not taken for this one's.
    szerkesztesi_mod = RowEditMode::Idle;
    editRowIn(dlg, szerkesztesi_mod);
}

void Tfugyfelek::BitBtn1Click()
{
    QString code;
    // The new code is worked out before anything is appended; a read error shows its message and
    // leaves the dataset untouched.
    try {
        code = registercodes::newCustomerCode(*dataset());
    } catch (const db::DbError& e) {
        platform::showError(e);
        return;
    }
    // The rows are put in order again and the grid takes the focus whether or not the row was stored.
    runCommand([&] {
        dataset()->append();
        dataset()->setValue(QStringLiteral("KOD"), code);
        editInDialog();
    });
    runCommand([this] { search().setRendezettseg(search().rendezettseg()); });
    grid()->setFocus();
}

void Tfugyfelek::BitBtn3Click()
{
    // With no rows there is nothing to edit.
    if (dataset()->isEmpty())
        return;
    // The rows are put in order again and the grid takes the focus whether or not the row was stored.
    runCommand([this] {
        dataset()->edit();
        editInDialog();
    });
    runCommand([this] { search().setRendezettseg(search().rendezettseg()); });
    grid()->setFocus();
}

void Tfugyfelek::BitBtn4Click()
{
    if (dataset()->isEmpty())
        return;
    // The current row is removed only after the user answers yes.
    if (platform::dialogs().question(QStringLiteral(" Valóban akarja törölni az adatsort ?")))
        dataset()->remove();
}

void Tfugyfelek::BitBtn2Click() { platform::dialogs().message(QStringLiteral("Fejlesztés alatt.")); }

void Tfugyfelek::BitBtnadoszamellClick()
{
    if (dataset()->isEmpty())
        return;
    // The check is given the current row's id, the same entry point the customer dialog uses for
    // the record it edits.
    checkTaxNumber(dataset()->currentId());
}

void Tfugyfelek::checkTaxNumber(qint64 id)
{
    // formalCheck gives an error text only when the number fails; a number that passes shows
    // nothing.
    if (const auto error = customerrules::formalCheck(*dataset(), id))
        platform::dialogs().error(*error);
}

void Tfugyfelek::BitBtn5Click()
{
    // The formal check only: asking the authority is the single customer's button.
    // The busy window shows the name and address of the customer being checked.
    if (::dolgozom)
        ::dolgozom->begin(dataset()->recordCount());
    int n = 0;
    // The busy window closes also after a failed check.
    const bool checked = runCommand([&] {
        customerrules::checkAll(*dataset(), [&](const QString& mitcsinalok) {
            if (::dolgozom)
                ::dolgozom->step(++n, mitcsinalok);
        });
    });
    if (::dolgozom)
        ::dolgozom->finish();
    // A check an error stopped is not announced as finished.
    if (checked)
        platform::dialogs().message(QStringLiteral("Az ellenőrzés befejeződött"));
}

void Tfugyfelek::BitBtn_adoszam_navellClick()
{
    if (dataset()->isEmpty())
        return;
    checkTaxNumberAtAuthority(dataset()->currentId());
}

void Tfugyfelek::checkTaxNumberAtAuthority(qint64 id)
{
    if (::dolgozom)
        ::dolgozom->showText(QStringLiteral("Vevő adószámának ellenőrzése ( első nyolc jegy ).."));
    // said stays empty when navCheck throws or returns no text, and then no message is shown.
    std::optional<QString> said;
    // The busy window closes after a failed check too.
    runCommand([&] { said = customerrules::navCheck(*dataset(), id); });
    if (::dolgozom)
        ::dolgozom->finish();
    if (said)
        platform::dialogs().message(*said);
}
