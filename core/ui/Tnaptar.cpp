/*
 * Shows the named days on adat->tnaptar with a computed weekday column for the year in the year
 * box. The constructor opens the search, builds the columns, puts the cursor on the searched text
 * or on today's day code, and binds three editors. cmbaktevChanged checks a new year and repaints
 * the grid. The destructor closes the dataset.
 */
#include "core/ui/Tnaptar.h"
#include "core/registers/NamedDays.h"
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "core/ui/FieldBinder.h"
#include "ui_Tnaptar.h"
#include <QLineEdit>
#include <QTableView>

Tnaptar::Tnaptar(QWidget* parent)
    : RegisterWindow(RegisterDescription::namedDays(), adat->tnaptar, parent),
      ui(std::make_unique<Ui::Tnaptar>()),
      year_(platform::clock().today().year())
{
    ui->setupUi(this);
    // FormCreate; the window opens also when its rows cannot be read.
    runCommand([this] { search().open(); });
    db::GridColumn weekday = column(QStringLiteral("KOD"), QStringLiteral("Hét melyik napja"), 15);
    // The lambda reads year_ each time a cell is painted, so a new year needs only a repaint, not
    // a new read of the rows.
    weekday.compute = [this](const db::Record& r) {
        return QVariant(nameddays::milyennap(r.text(QStringLiteral("KOD")), year_));
    };
    setUpRegister({ui->DBGrid1, ui->betuk, ui->button1, ui->button2},
                  {column(QStringLiteral("KOD"), QStringLiteral("Nap"), 6),
                   column(QStringLiteral("NEV"), QStringLiteral("Névnap"), 24),
                   weekday});
    ui->cmbaktev->setEditText(QString::number(year_));
    // Typed search letters win; with none, the cursor goes to the day code made from today's date.
    const QString key = search().betuk().isEmpty() ? nameddays::dayCode(platform::clock().today()) : search().betuk();
    // Today's row not found (or not readable) leaves the cursor on the first row.
    runCommand([&] { dataset()->locate(QStringLiteral("KOD"), key, settings().kereses_opciok); });

    auto* binder = new db::FieldBinder(dataset(), this);
    binder->bind(ui->DBEdit2, QStringLiteral("KOD"));
    binder->bind(ui->DBEdit1, QStringLiteral("NEV"));
    binder->bind(ui->DBMemo1, QStringLiteral("INFORMACIO"));
    addRowEditors({ui->DBEdit2, ui->DBEdit1, ui->DBMemo1});
    connectCommand(ui->cmbaktev->lineEdit(), &QLineEdit::editingFinished, this, &Tnaptar::cmbaktevChanged);
}

Tnaptar::~Tnaptar()
{
    // The next opening reads the days again in their stored order.
    leaving();
    dataset()->close();
}

void Tnaptar::cmbaktevChanged()
{
    const QString text = ui->cmbaktev->currentText();
    const std::optional<int> y = nameddays::parseYear(text);
    if (!y) {
        // The box shows the last valid year again before the warning, so the text and year_ never
        // disagree.
        ui->cmbaktev->setEditText(QString::number(year_));
        platform::dialogs().warning(nameddays::invalidYearMessage(text));
        return;
    }
    // Confirming the same year repaints nothing.
    if (*y != year_) {
        year_ = *y;
        ui->DBGrid1->viewport()->update();
    }
}
