/*
 * A frameless dialog that edits the product register's current row in place. Its edits are bound
 * through a FieldBinder to the register's dataset. Enter moves to the next control, except in a
 * bar-code edit, where it cleans the stored code instead. An application-wide focus watch warns
 * when the rate or the name is left empty and sends the focus back. "Kész" checks the numbers,
 * then the required fields, and only then accepts. "Mégsem" and Escape both mark the register's
 * szerkesztesi_mod as Cancelled before closing.
 */
#include "core/ui/Tfcikkimp.h"
#include "core/ui/Commands.h"
#include "core/registers/FieldText.h"
#include "core/registers/ProductRules.h"
#include "core/routines/NumberBounds.h"
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/platform/Dialogs.h"
#include "core/ui/FieldBinder.h"
#include "core/ui/RegisterWindows.h"
#include "core/ui/RegisterWindow.h"
#include "core/ui/Tfforaktar.h"
#include "ui_Tfcikkimp.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace {
// Index i names the field of barcodes_[i]. The constructor and cvonalkodKeyPress both rely on
// this, so both lists must stay five long and in the same order.
const char* const kBarcodeFields[] = {"VONALKOD", "VONALKOD2", "VONALKOD3", "VONALKOD4", "VONALKOD5"};
}

Tfcikkimp::Tfcikkimp(Tfforaktar* fforaktar)
    : QDialog(fforaktar, Qt::Dialog | Qt::FramelessWindowHint), fforaktar_(fforaktar), ui(std::make_unique<Ui::Tfcikkimp>())
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    barcodes_ = {ui->cvonalkod, ui->cvonalkod1, ui->cvonalkod2, ui->cvonalkod3, ui->cvonalkod4};
    // The binder is parented to the dialog, so it goes with it.
    auto* binder = new db::FieldBinder(fforaktar_->dataset(), this);
    binder->bind(ui->EditKOD, QStringLiteral("KOD"));
    binder->bind(ui->EditNEV, QStringLiteral("NEV"));
    binder->bind(ui->DBCafa, QStringLiteral("AFA"));
    binder->bindAmount(ui->Editeladar, QStringLiteral("ELADAR"));
    binder->bind(ui->Edititjsztj, QStringLiteral("ITJSZTJ"));
    binder->bind(ui->edmegyseg, QStringLiteral("MEGYSEG"));
    // Two edits show MEGYSEG. The second only takes focus by click (see below), so Tab reaches the
    // unit only once.
    binder->bind(ui->edmegyseg1, QStringLiteral("MEGYSEG"));
    binder->bind(ui->edkeszlet, QStringLiteral("KESZLET"));
    for (int i = 0; i < barcodes_.size(); ++i) {
        binder->bind(barcodes_[i], QString::fromLatin1(kBarcodeFields[i]));
        barcodes_[i]->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    }
    ui->edmegyseg1->setFocusPolicy(Qt::ClickFocus);
    binder->bind(ui->DBMemo1, QStringLiteral("INFORMACIO"));

    connectCommand(ui->btenter, &QPushButton::clicked, this, &Tfcikkimp::btenterClick);
    connectCommand(ui->btmegszakitas, &QPushButton::clicked, this, &Tfcikkimp::btmegszakitasClick);
    connectCommand(ui->Bbtitj, &QPushButton::clicked, this, &Tfcikkimp::BbtitjClick);
    // focusChanged fires for every window of the program; leftControl filters out moves outside
    // this dialog. The destructor disconnects it again.
    connect(qApp, &QApplication::focusChanged, this, &Tfcikkimp::leftControl);
    // Only the children that exist now get the filter. A widget added later would not get the
    // Enter handling.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // With no auto-default button, the dialog has no button that Enter would press on its own.
    for (auto* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
}

Tfcikkimp::~Tfcikkimp()
{
    // The focus moves while the child widgets are destroyed; by then this is no dialog any more.
    disconnect(qApp, &QApplication::focusChanged, this, &Tfcikkimp::leftControl);
}

void Tfcikkimp::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Borderless, in the middle of the screen rather than over the register.
    QRect frame = frameGeometry();
    // This runs after the base showEvent, so the frame geometry is that of the shown window.
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
    ui->EditKOD->setFocus();
}

bool Tfcikkimp::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only a plain Enter is taken. It is consumed (true) whether it cleaned a bar code or
        // moved the focus, so Enter never reaches the dialog to accept it.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && barcodes_.contains(edit))
                cvonalkodKeyPress(edit);
            else
                focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// DBCafaExit, EditNEVExit: an empty rate or name sends the focus back with its message.
void Tfcikkimp::leftControl(QWidget* old, QWidget* now)
{
    // Moves into other windows or into "Mégsem" are ignored, so cancelling with an empty name or
    // rate brings no warning.
    if (!now || now->window() != this || now == ui->btmegszakitas)
        return;
    // The focus may sit on the combo's own inner edit, so leaving either one counts as leaving the
    // rate.
    const bool rateLeft = old == ui->DBCafa || (old && old->parent() == ui->DBCafa);
    if (rateLeft && ui->DBCafa->currentText().trimmed().isEmpty()) {
        platform::dialogs().warning(productrules::kAfaKotelezo);
        // The focus is set back only after the current focus change has finished. The widget is
        // the context, so the call is dropped if the widget is gone.
        QTimer::singleShot(0, ui->DBCafa, [this] { ui->DBCafa->setFocus(); });
    } else if (old == ui->EditNEV && ui->EditNEV->text().trimmed().isEmpty()) {
        platform::dialogs().warning(productrules::kNevKotelezo);
        QTimer::singleShot(0, ui->EditNEV, [this] { ui->EditNEV->setFocus(); });
    }
}

void Tfcikkimp::cvonalkodKeyPress(QLineEdit* edit)
{
    const int i = int(barcodes_.indexOf(edit));
    if (i < 0)
        return;
    db::Dataset* ds = fforaktar_->dataset();
    const QString field = QString::fromLatin1(kBarcodeFields[i]);
    // The field's stored value is cleaned, not the edit's text. The dataset is put into edit and
    // written only when cleaning changed the value. The focus then goes to the memo either way.
    const QString cleaned = productrules::cleanBarcode(ds->text(field));
    if (cleaned != ds->text(field)) {
        if (!ds->isEditing())
            ds->edit();
        ds->setValue(field, cleaned);
    }
    ui->DBMemo1->setFocus();
}

void Tfcikkimp::BbtitjClick()
{
    RegisterWindow* codes = registers::codesWindow();
    const QString key = ui->Edititjsztj->text();
    // An empty key is passed as a null string. Only a confirmed pick copies the picked row's KOD
    // into ITJSZTJ. The focus moves on to the price in both cases.
    if (codes && codes->pick(key.isEmpty() ? QString() : key)) {
        db::Dataset* ds = fforaktar_->dataset();
        if (!ds->isEditing())
            ds->edit();
        ds->setValue(QStringLiteral("ITJSZTJ"), codes->dataset()->text(QStringLiteral("KOD")));
    }
    ui->Editeladar->setFocus();
}

bool Tfcikkimp::numbersOk()
{
    // The price and the quantity are those a line of an invoice takes.
    const std::tuple<QLineEdit*, QLabel*, const char*, QString (*)(double)> fields[] = {
        {ui->Editeladar, ui->Label_eladar, "ELADAR", &numberbounds::priceError},
        {ui->edkeszlet, ui->Label_keszlet, "KESZLET", &numberbounds::quantityError}};
    db::Dataset* ds = fforaktar_->dataset();
    // For each field: a nullopt from fieldtext::number means "not a number"; a null value skips
    // the bound check. For example, "abc" in the price brings the not-a-number message and sends
    // the focus back there. A number that priceError rejects brings the label, the text and the
    // reason.
    for (const auto& [edit, label, field, boundError] : fields) {
        const auto v = fieldtext::number(edit->text());
        const QString tooLarge = v && !v->isNull() ? boundError(v->toDouble()) : QString();
        if (!v || !tooLarge.isEmpty()) {
            platform::dialogs().warning(
                !v ? fieldtext::notANumberMessage(label->text(), edit->text())
                   : QStringLiteral("%1: „%2” nem használható. %3").arg(label->text(), edit->text(), tooLarge));
            edit->setFocus();
            return false;
        }
        // The parsed value replaces the field only while the dataset is editing and only when the
        // two differ.
        if (ds->isEditing() && ds->value(QString::fromLatin1(field)) != *v)
            ds->setValue(QString::fromLatin1(field), *v);
    }
    return true;
}

void Tfcikkimp::btenterClick()
{
    // The number check runs first. If it fails, the required-field check is not reached.
    if (!numbersOk())
        return;
    // A product without a name or a rate cannot be saved.
    const QString missing = productrules::missingFields(*fforaktar_->dataset());
    if (!missing.isEmpty()) {
        platform::dialogs().warning(missing);
        // Which edit gets the focus depends only on NEV. Any other missing field sends the focus
        // to the rate.
        if (fforaktar_->dataset()->text(QStringLiteral("NEV")).trimmed().isEmpty())
            ui->EditNEV->setFocus();
        else
            ui->DBCafa->setFocus();
        return;
    }
    accept();
}

void Tfcikkimp::btmegszakitasClick() { reject(); }

void Tfcikkimp::reject()
{
    // The register reads this mode once the dialog is done. Setting it here is how both "Mégsem"
    // and Escape reach it.
    fforaktar_->szerkesztesi_mod = RowEditMode::Cancelled;
    QDialog::reject();
}
