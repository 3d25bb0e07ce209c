/*
 * Edits the row that the customer register's dataset has current. A FieldBinder ties each edit,
 * combo, check box and memo to a column, and showCheckDate follows row changes to show the last
 * check time. Buttons write columns through setField, which opens editing once. The two tax number
 * checks store the row, run the check and reopen the same customer by id. Rendben validates the
 * payment days before accepting, and reject marks the register's edit mode as Cancelled.
 */
#include "core/ui/Tbevelaimp.h"
#include "core/ui/Commands.h"
#include "core/registers/CustomerRules.h"
#include "core/registers/FieldText.h"
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/db/DbError.h"
#include "core/platform/ShowErrors.h"
#include "core/platform/Dialogs.h"
#include "core/ui/FieldBinder.h"
#include "core/ui/Pickers.h"
#include "core/ui/Tfugyfelek.h"
#include "ui_Tbevelaimp.h"
#include <QKeyEvent>

// The register window is both the parent and the source of the dataset that every handler uses.
Tbevelaimp::Tbevelaimp(Tfugyfelek* fugyfelek) : QDialog(fugyfelek), fugyfelek_(fugyfelek), ui(std::make_unique<Ui::Tbevelaimp>())
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    db::Dataset* ds = fugyfelek_->dataset();
    binder_ = new db::FieldBinder(ds, this);
    // Each line edit with the column it shows and writes; the plain ASCII names become QString
    // through fromLatin1 below.
    const std::pair<QLineEdit*, const char*> edits[] = {
        {ui->DBEkod, "KOD"},
        {ui->DBEnev, "NEV1"},
        {ui->DBEnev1, "NEV2"},
        {ui->DBEirszam, "IRSZAM"},
        {ui->DBEvaros, "VAROS"},
        {ui->DBE_kerulet, "r_kerulet"},
        {ui->DBE_cimnev, "r_cimnev"},
        {ui->DBE_jelleg, "r_jelleg"},
        {ui->DBE_hazszam, "r_hazszam"},
        {ui->DBE_epulet, "r_epulet"},
        {ui->DBE_lepcsohaz, "r_lepcsohaz"},
        {ui->DBE_emelet, "r_szint"},
        {ui->DBE_ajto, "r_ajto"},
        {ui->DBEcim, "CIM"},
        {ui->DBEtelefon, "TELEFON"},
        {ui->DBEtelefax, "TELEFAX"},
        {ui->DBEbank, "BANK"},
        {ui->DBEatutnap, "ATUT_HAT"},
        {ui->DBEkedvszazalek, "KEDVEZMENY"},
        {ui->DBEadoszam, "ADOSZAM"},
        {ui->DBE_kerulet1, "orszagkod"},
        {ui->DBE_cimnev1, "orszagnev"},
        {ui->DBEtelefon1, "euadoszam"},
    };
    for (const auto& [w, field] : edits)
        binder_->bind(w, QString::fromLatin1(field));
    binder_->bind(ui->DBCfizmod, QStringLiteral("FIZMOD"));
    binder_->bind(ui->DBCfizmod1, QStringLiteral("nav_kategoria"));
    binder_->bind(ui->DBCheckBox1, QStringLiteral("adoszama_ervenyes"));
    binder_->bind(ui->DBMemo1, QStringLiteral("INFORMACIO"));
    binder_->bind(ui->DBM_nav_info, QStringLiteral("informacio_nav"));
    // Called once here so the first row's check date shows before any currentChanged signal
    // arrives.
    showCheckDate();
    connect(ds, &db::Dataset::currentChanged, this, &Tbevelaimp::showCheckDate);

    connectCommand(ui->btirszam, &QPushButton::clicked, this, &Tbevelaimp::btirszamClick);
    connectCommand(ui->BitBtn_cimegyben, &QPushButton::clicked, this, &Tbevelaimp::BitBtn_cimegybenClick);
    connectCommand(ui->BitBtn1, &QPushButton::clicked, this, &Tbevelaimp::BitBtn1Click);
    connectCommand(ui->BitBtn_adoszam_ell_formai, &QPushButton::clicked, this, &Tbevelaimp::BitBtn_adoszam_ell_formaiClick);
    connectCommand(ui->BitBtn_adoszam_ell_nav, &QPushButton::clicked, this, &Tbevelaimp::BitBtn_adoszam_ell_navClick);
    connectCommand(ui->btrendben, &QPushButton::clicked, this, &Tbevelaimp::Button1Click);
    connectCommand(ui->btmegse, &QPushButton::clicked, this, &Tbevelaimp::btmegseClick);
    // The dialog sees the keys first: Enter moves to the next control.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // With autoDefault off no button becomes the default that QDialog presses on Enter, so plain
    // Enter only moves the focus.
    for (auto* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
}

Tbevelaimp::~Tbevelaimp() = default;

void Tbevelaimp::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The focus starts on the KOD field every time the dialog is shown, not only the first time.
    ui->DBEkod->setFocus();
}

void Tbevelaimp::showCheckDate()
{
    // An invalid QDateTime clears the field; a time of exactly 00:00 shows only year.month.day,
    // and any other time adds HH:mm:ss.
    const QDateTime t = fugyfelek_->dataset()->dateTime(QStringLiteral("ut_adoszam_ell_datuma"));
    ui->DBEadoszam1->setText(!t.isValid()                  ? QString()
                                 : t.time() == QTime(0, 0) ? t.toString(QStringLiteral("yyyy.MM.dd"))
                                                           : t.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")));
}

bool Tbevelaimp::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only plain Enter is taken; with any modifier the key goes on to the widget. Returning
        // true keeps the key from both the widget and the dialog.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Editing starts only when the dataset is not already editing, so several calls write into one
// edit of the current row.
static void setField(db::Dataset* ds, const QString& field, const QVariant& v)
{
    if (!ds->isEditing())
        ds->edit();
    ds->setValue(field, v);
}

void Tbevelaimp::btirszamClick()
{
    // A cancelled pick leaves both columns as they were; either way the focus goes back to the
    // postal code field.
    if (const auto town = pickers::town()) {
        db::Dataset* ds = fugyfelek_->dataset();
        setField(ds, QStringLiteral("IRSZAM"), town->text(QStringLiteral("KOD")));
        setField(ds, QStringLiteral("VAROS"), town->text(QStringLiteral("NEV")));
    }
    ui->DBEirszam->setFocus();
}

void Tbevelaimp::BitBtn_cimegybenClick()
{
    db::Dataset* ds = fugyfelek_->dataset();
    // Overwrites CIM with the address joined from the current row's parts, whatever CIM held
    // before.
    setField(ds, QStringLiteral("CIM"), customerrules::joinAddress(*ds));
}

void Tbevelaimp::BitBtn1Click()
{
    db::Dataset* ds = fugyfelek_->dataset();
    const QString eu = customerrules::euTaxNumber(*ds);
    // An empty result leaves euadoszam unchanged instead of clearing it.
    if (!eu.isEmpty())
        setField(ds, QStringLiteral("euadoszam"), eu);
}

// The check buttons store the customer, check it and go on editing the same customer,
// named by its id: the stored row may have left the word filter or moved in the order.
void Tbevelaimp::postAndCheck(const std::function<void(qint64)>& check)
{
    // A bad payment days value stops before anything is stored.
    if (!paymentDaysOk())
        return;
    db::Dataset* ds = fugyfelek_->dataset();
    try {
        // Only a non-negative post result replaces id_; a negative one keeps the id of an earlier
        // store from this dialog, or -1 when there was none.
        if (const qint64 posted = ds->post(); posted >= 0)
            id_ = posted;
    } catch (const db::DbError& e) {
        // Not stored: what was typed stays in the dialog.
        platform::showError(e, QStringLiteral("%1"), platform::DbPrefix::Always);
        return;
    }
    if (id_ < 0)
        return;
    runCommand([&] { check(id_); }); // the customer stays open for editing after a failed check
    try {
        // A failure here is only reported; the check has already run.
        ds->editRecord(id_);
    } catch (const db::DbError& e) {
        platform::showError(e, QStringLiteral("%1"), platform::DbPrefix::Always);
    }
}

void Tbevelaimp::BitBtn_adoszam_ell_formaiClick()
{
    postAndCheck([this](qint64 id) { fugyfelek_->checkTaxNumber(id); });
}

void Tbevelaimp::BitBtn_adoszam_ell_navClick()
{
    // Without internet_elerheto a message is shown and nothing is stored.
    if (!settings().internet_elerheto) {
        platform::dialogs().message(QStringLiteral("Nincs internet elérés."));
        return;
    }
    postAndCheck([this](qint64 id) { fugyfelek_->checkTaxNumberAtAuthority(id); });
}

bool Tbevelaimp::paymentDaysOk()
{
    // An empty optional means the text is not a number: the warning names the label and the typed
    // text, and the focus goes back to the field.
    const auto days = fieldtext::number(ui->DBEatutnap->text());
    if (!days) {
        platform::dialogs().warning(fieldtext::notANumberMessage(ui->Label_atutnap->text(), ui->DBEatutnap->text()));
        ui->DBEatutnap->setFocus();
        return false;
    }
    db::Dataset* ds = fugyfelek_->dataset();
    // The parsed number is written back only while editing and only when it differs from the
    // column, so an unchanged value causes no write.
    if (ds->isEditing() && ds->value(QStringLiteral("ATUT_HAT")) != *days)
        ds->setValue(QStringLiteral("ATUT_HAT"), *days);
    return true;
}

void Tbevelaimp::Button1Click()
{
    if (!paymentDaysOk())
        return;
    // An incomplete address only warns; the dialog is still accepted.
    if (customerrules::addressIncomplete(*fugyfelek_->dataset()))
        platform::dialogs().warning(customerrules::incompleteAddressMessage());
    accept();
}

void Tbevelaimp::btmegseClick() { reject(); }

void Tbevelaimp::reject()
{
    // Set before QDialog::reject, so the mode is already Cancelled when the dialog's result comes
    // back.
    fugyfelek_->szerkesztesi_mod = RowEditMode::Cancelled;
    QDialog::reject();
}
