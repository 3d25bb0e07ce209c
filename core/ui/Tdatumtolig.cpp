/*
 * Asks for a date range and optional filters in a single dialog that is built on first use and
 * kept for reuse. The year, month and quarter boxes each turn their choice into a range through
 * the period helpers and write it into the from and to date fields, which the caller reads after
 * ask() returns true. Enter in those boxes applies them without closing, and entering the year box
 * by hand resets it to the current year. OK commits both date fields and requires the end not to
 * be before the start.
 */
#include "core/ui/Tdatumtolig.h"
#include "ui_Tdatumtolig.h"
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/db/Dataset.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "core/ui/Commands.h"
#include "core/ui/DateField.h"
#include "core/ui/Pickers.h"
#include <QFocusEvent>
#include <algorithm>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPointer>

namespace {
// A QPointer turns null when the dialog is deleted, by destroyInstance or along with its parent,
// so instance() then builds a new one.
QPointer<Tdatumtolig> the;
}

Tdatumtolig* Tdatumtolig::instance(QWidget* owner)
{
    // The owner counts only when a dialog is built; later calls return the existing one with its
    // first parent.
    if (!the)
        the = new Tdatumtolig(owner);
    return the;
}

// Deleting a null pointer does nothing, so the call has no effect when no dialog exists.
void Tdatumtolig::destroyInstance() { delete the.data(); }

Tdatumtolig::Tdatumtolig(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tdatumtolig>())
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);

    // From the first year the program was used in up to this year, or the settings year
    // when a year change has already gone past it.
    const int thisYear = platform::clock().now().date().year();
    // If settings().aktev parses to a year later than the current one, the list runs up to it; an
    // aktev that does not parse counts as the current year.
    const int lastYear = std::max(thisYear, period::parseYear(settings().aktev).value_or(thisYear));
    for (int y = 2017; y <= lastYear; ++y)
        ui->ev->addItem(QString::number(y));
    for (int m = 1; m <= 12; ++m)
        ui->honapok->addItem(period::monthItem(m));
    // The empty thirteenth item lets the month box be cleared; index -1 starts it with nothing
    // chosen.
    ui->honapok->addItem(QString());
    ui->honapok->setCurrentIndex(-1);
    for (int q = 1; q <= 4; ++q)
        ui->negyedev->addItem(period::quarterItem(q));
    ui->negyedev->setCurrentIndex(-1);
    ui->fizmod->addItems({QStringLiteral("Nem érdekes"),
                          QStringLiteral("Készpénz"),
                          QStringLiteral("Áttutalás"),
                          QStringLiteral("FAH"),
                          QStringLiteral("Bankkártya"),
                          QStringLiteral("Utánvétel")});
    ui->fizmod->setCurrentIndex(0);
    ui->ed_bank->clear();
    ui->ed_bank->addItems({settings().bank, settings().eubank});
    // The box offers bank and eubank from the settings yet starts with no choice and no text.
    ui->ed_bank->setCurrentIndex(-1);
    ui->ed_bank->setEditText(QString());

    ui->Datumtol->setCaption(QStringLiteral("kezdő dátum"));
    ui->Datumig->setCaption(QStringLiteral("záró dátum"));
    ui->ev->setCurrentIndex(ui->ev->findText(QString::number(thisYear)));
    ui->ev->setEditText(QString::number(thisYear));
    setRange(period::yearRange(thisYear));

    connectCommand(ui->ev, &QComboBox::activated, this, [this] { evChange(); });
    connectCommand(ui->ev->lineEdit(), &QLineEdit::textEdited, this, [this] {
        // Typing applies the year at once only when it already parses, and without a warning, so a
        // half-typed year changes nothing.
        if (year(false))
            evChange();
    });
    connectCommand(ui->ev->lineEdit(), &QLineEdit::editingFinished, this, &Tdatumtolig::evExit);
    // Filters sit on both the combo and its line edit, since key and focus events may reach
    // either.
    ui->ev->lineEdit()->installEventFilter(this);
    ui->ev->installEventFilter(this);
    connectCommand(ui->honapok, &QComboBox::activated, this, [this] { honapokChange(); });
    ui->honapok->lineEdit()->installEventFilter(this);
    ui->honapok->installEventFilter(this);
    connectCommand(ui->negyedev, &QComboBox::activated, this, [this] { negyedevChange(); });
    ui->negyedev->lineEdit()->installEventFilter(this);
    ui->negyedev->installEventFilter(this);
    connectCommand(ui->BitBtn_avkod, &QPushButton::clicked, this, &Tdatumtolig::BitBtn_avkodClick);
    connectCommand(ui->BitBtn_cikknev, &QPushButton::clicked, this, &Tdatumtolig::BitBtn_cikknevClick);
    connectCommand(ui->BitBtn3, &QPushButton::clicked, this, &Tdatumtolig::BitBtn3Click);
    connectCommand(ui->BitBtn2, &QPushButton::clicked, this, &Tdatumtolig::BitBtn2Click);
}

Tdatumtolig::~Tdatumtolig() = default;

bool Tdatumtolig::ask()
{
    ui->BitBtn3->setFocus();
    // The dialog is reused, and nothing is reset here, so every field keeps the previous answer
    // between calls.
    return exec() == QDialog::Accepted;
}

QString Tdatumtolig::fromText() const { return ui->Datumtol->text(); }
QString Tdatumtolig::toText() const { return ui->Datumig->text(); }
QString Tdatumtolig::customerText() const { return ui->Ed_avkod->text().trimmed(); }

std::optional<period::Range> Tdatumtolig::range() const
{
    // Either date being invalid gives no range at all.
    const QDate from = ui->Datumtol->date(), to = ui->Datumig->date();
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    return period::Range{from, to};
}

std::optional<int> Tdatumtolig::year(bool complain) const
{
    const auto y = period::parseYear(ui->ev->currentText());
    // The warning shows the current year as the example next to what was typed.
    if (!y && complain)
        platform::dialogs().warning(QStringLiteral("Az év négy számjegyű évszám legyen (például %1): \"%2\".")
                                        .arg(platform::clock().now().date().year())
                                        .arg(ui->ev->currentText()));
    return y;
}

void Tdatumtolig::setRange(const period::Range& r)
{
    ui->Datumtol->setDate(r.from);
    ui->Datumig->setDate(r.to);
}

void Tdatumtolig::evChange()
{
    if (const auto y = year(false))
        setRange(period::yearRange(*y));
}

void Tdatumtolig::evEnter()
{
    // Whatever year was typed is replaced by the current one, and that whole year becomes the
    // range.
    ui->ev->setEditText(QString::number(platform::clock().now().date().year()));
    evChange();
}

void Tdatumtolig::evExit()
{
    // The box about a bad year takes the focus, which ends the year box's editing once more.
    if (checkingYear)
        return;
    checkingYear = true;
    // The guard clears the flag on every way out of this function.
    const auto done = qScopeGuard([this] { checkingYear = false; });
    if (const auto y = year(true))
        setRange(period::yearRange(*y));
}

void Tdatumtolig::choosePart(QComboBox* box, int items, int (*ofText)(const QString&),
                             std::optional<period::Range> (*rangeOf)(int, int), const QString& message)
{
    const int index = box->currentIndex();
    const QString text = box->currentText();
    // An emptied box (or the month box's empty thirteenth item) names nothing: nothing changes.
    if (text.trimmed().isEmpty())
        return;
    // An item picked unchanged counts by position, so the third month item gives 3; typed text
    // goes through ofText, where 0 means unrecognised.
    const int part = index >= 0 && index < items && text == box->itemText(index) ? index + 1 : ofText(text);
    if (part == 0) {
        platform::dialogs().warning(message.arg(text));
        return;
    }
    // A bad year warns and leaves the dates as they were.
    if (const auto y = year(true))
        setRange(*rangeOf(*y, part));
}

void Tdatumtolig::honapokChange()
{
    // Twelve items are matched by position; the empty thirteenth has already returned above.
    choosePart(ui->honapok,
               12,
               period::monthOfText,
               period::monthRange,
               QStringLiteral("A hónap 1 és 12 közötti szám vagy a hónap neve lehet: \"%1\"."));
}

void Tdatumtolig::negyedevChange()
{
    choosePart(ui->negyedev,
               4,
               period::quarterOfText,
               period::quarterRange,
               QStringLiteral("A negyedév 1 és 4 (I–IV) közötti szám lehet: \"%1\"."));
}

void Tdatumtolig::BitBtn_avkodClick()
{
    if (const auto c = pickers::customer())
        ui->Ed_avkod->setText(c->text(QStringLiteral("KOD")) + u' ' + c->text(QStringLiteral("NEV1")));
}

void Tdatumtolig::BitBtn_cikknevClick()
{
    if (const auto p = pickers::product())
        ui->Ed_cikkszamnev->setText(p->text(QStringLiteral("KOD")) + u' ' + p->text(QStringLiteral("NEV")));
}

void Tdatumtolig::BitBtn3Click()
{
    // A refused date keeps the focus in its field.
    if (!ui->Datumtol->commit() || !ui->Datumig->commit())
        return;
    // Both fields hold a day now: they refuse anything else.
    if (ui->Datumig->date() < ui->Datumtol->date()) {
        // The end date field gets the focus back so it can be corrected.
        platform::dialogs().warning(QStringLiteral("A záró dátum nem lehet korábbi a kezdő dátumnál."));
        ui->Datumig->setFocus();
        return;
    }
    accept();
}

// Cancelling leaves the date fields as they are, so the next ask() shows them again.
void Tdatumtolig::BitBtn2Click() { reject(); }

bool Tdatumtolig::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in a box applies what was typed there; it does not close the dialog.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true keeps the key from the combo, so it never reaches the dialog's own
            // Enter handling.
            if (watched == ui->honapok || watched == ui->honapok->lineEdit()) {
                honapokChange();
                return true;
            }
            if (watched == ui->negyedev || watched == ui->negyedev->lineEdit()) {
                negyedevChange();
                return true;
            }
            if (watched == ui->ev || watched == ui->ev->lineEdit()) {
                // The year box uses the same handler as leaving it, so its warning and reentry
                // guard apply here too.
                evExit();
                return true;
            }
        }
    }
    // Entering the year box by hand starts again from the current year.
    if ((watched == ui->ev || watched == ui->ev->lineEdit()) && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Only focus moved by the user resets the year; focus set by code, or given back when a
        // window or popup closes, leaves the typed year alone.
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::ShortcutFocusReason)
            evEnter();
    }
    return QDialog::eventFilter(watched, event);
}
