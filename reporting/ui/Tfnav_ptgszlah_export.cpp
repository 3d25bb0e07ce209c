/*
 * Runs the monthly form export. The dialog collects a period, a payment method and a file name,
 * and three panels edit declarant rows of three tables: taxpayer, mailing address and cash
 * receiving. The rows are loaded once when the window is built, saved before each export and again
 * on closing. The export writes an XML file under the work folder and reports its progress through
 * the busy window.
 */
#include "reporting/ui/Tfnav_ptgszlah_export.h"
#include "ui_Tfnav_ptgszlah_export.h"
#include "reporting/DeclarantRows.h"
#include "reporting/PtgszlahExport.h"
#include "reporting/XmlFileWriter.h"
#include "reporting/ui/DeclarantPanel.h"
#include "reporting/ui/ExportProgress.h"
#include "reporting/ui/MonthChoice.h"
#include "core/platform/Dialogs.h"
#include "core/ui/Commands.h"
#include "core/platform/WorkDir.h"
#include "core/routines/PeriodRules.h"
#include "core/settings/Settings.h"
#include "core/ui/DateField.h"
#include <QCloseEvent>
#include <QDir>

namespace {
using Field = DeclarantPanel::Field;

// Address fields shared by all three panels; only the staircase column name differs between the
// tables, so the caller passes it.
QList<Field> address(const char* stairs)
{
    return {{QStringLiteral("Ir.szám"), QStringLiteral("irszam")},
            {QStringLiteral("Település"), QStringLiteral("varos")},
            {QStringLiteral("Kerület"), QStringLiteral("r_kerulet")},
            {QStringLiteral("Cím megnevezése"), QStringLiteral("r_cimnev")},
            {QStringLiteral("Jellege"), QStringLiteral("r_jelleg")},
            {QStringLiteral("Házszám"), QStringLiteral("r_hazszam")},
            {QStringLiteral("Épület"), QStringLiteral("r_epulet")},
            {QStringLiteral("Lépcsőház"), QString::fromLatin1(stairs)},
            {QStringLiteral("Emelet"), QStringLiteral("r_szint")},
            {QStringLiteral("Ajtó"), QStringLiteral("r_ajto")}};
}
} // namespace

Tfnav_ptgszlah_export::Tfnav_ptgszlah_export(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfnav_ptgszlah_export>())
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);

    // When the settings' current year parses, the dates span its first to last day; otherwise they
    // keep the form's values.
    const QString aktev = settings().aktev;
    if (const auto year = period::parseYear(aktev)) {
        ui->edk_datum->setDate(period::yearRange(*year).from);
        ui->edv_datum->setDate(period::yearRange(*year).to);
    }
    ui->honapok->addItems(ptgszlah::monthItems());
    // No month is selected at start, so the placeholder shows and no month range applies until one
    // is picked.
    ui->honapok->setCurrentIndex(-1);
    ui->honapok->lineEdit()->setPlaceholderText(QStringLiteral("Válassza ki a tárgyhónapot"));
    ui->fizmod->addItems(ptgszlah::paymentItems());
    ui->fizmod->setCurrentIndex(1);
    ui->ed_export_helye->setText(QStringLiteral("nav_export/"));
    ui->Ed_xls_helye->setText(QStringLiteral("ptgszlah.xml"));

    system_ = std::make_unique<DeclarantRows>(QStringLiteral("system"));
    ptgszla_ = std::make_unique<DeclarantRows>(QStringLiteral("system_ptgszla"));
    penzatv_ = std::make_unique<DeclarantRows>(QStringLiteral("system_penzatv"));
    QList<Field> own{{QStringLiteral("Név"), QStringLiteral("TULAJDONOS")},
                     {QStringLiteral("Név folytatása"), QStringLiteral("TULAJDON1")}};
    own += address("r_lepcsohaz");
    panels_[0] = new DeclarantPanel(ui->Panel_adozo, system_.get(), own, false);
    QList<Field> mailing = address("r_lepcsoha");
    mailing +=
        {{QStringLiteral("Ügyintéző"), QStringLiteral("UGYINTEZO")}, {QStringLiteral("Telefonszáma"), QStringLiteral("TELEFON")}};
    panels_[1] = new DeclarantPanel(ui->Panel_levelezes, ptgszla_.get(), mailing, true);
    QList<Field> cash{{QStringLiteral("Név"), QStringLiteral("TULAJDONOS")}};
    cash += address("r_lepcsoha");
    // Only the cash panel has a value list, built from its tulajdonos column.
    panels_[2] = new DeclarantPanel(
        ui->Panel_penzatv, penzatv_.get(), cash, true, QStringLiteral("tulajdonos"), QStringLiteral("Pénzátvevő neve"));
    // Tables load before the panels, since each panel shows its table's current row.
    for (DeclarantRows* r : {system_.get(), ptgszla_.get(), penzatv_.get()})
        r->load();
    for (DeclarantPanel* p : panels_)
        p->load();

    onMonthChosen(ui->honapok, [this] { honapokChange(); });
    connectCommand(ui->Btn_datum, &QPushButton::clicked, this, &Tfnav_ptgszlah_export::Btn_datumClick);
    connectCommand(ui->button1, &QPushButton::clicked, this, &Tfnav_ptgszlah_export::button1Click);
    // Not auto-default, so Enter in the month box goes to the month choice and does not start an
    // export or close the window.
    for (QPushButton* b : {ui->Btn_datum, ui->button1})
        b->setAutoDefault(false);
}

Tfnav_ptgszlah_export::~Tfnav_ptgszlah_export() = default;

void Tfnav_ptgszlah_export::honapokChange()
{
    // A nullopt (an entry naming no month, already warned of) leaves the dates and the file name
    // untouched.
    if (const auto r = chosenMonth(ui->honapok)) {
        ui->edk_datum->setDate(r->from);
        ui->edv_datum->setDate(r->to);
        ui->Ed_xls_helye->setText(ptgszlah::fileNameOf(ui->edv_datum->text()));
    }
}

void Tfnav_ptgszlah_export::storeEdits()
{
    for (DeclarantRows* r : {system_.get(), ptgszla_.get(), penzatv_.get()})
        r->save();
}

void Tfnav_ptgszlah_export::Btn_datumClick()
{
    // When either date field fails to commit, nothing is exported.
    if (!ui->edk_datum->commit() || !ui->edv_datum->commit())
        return;
    const QString from = ui->edk_datum->text(), to = ui->edv_datum->text();
    // Taken dates are days; only a field left empty from the start has none.
    for (DateField* e : {ui->edk_datum, ui->edv_datum}) {
        if (!e->date().isValid()) {
            platform::dialogs().warning(
                QStringLiteral("A dátum nem érvényes, éééé.hh.nn alakban adja meg: \"%1\".").arg(e->text()));
            e->setFocus();
            return;
        }
    }
    const QString name = ui->Ed_xls_helye->text().trimmed();
    // A name with a slash is refused, so the file lands directly in the export folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        platform::dialogs().warning(QStringLiteral("Adja meg az export fájl nevét (mappa nélkül)."));
        ui->Ed_xls_helye->setFocus();
        return;
    }
    if (!ptgszlah::workTablesExist()) {
        platform::dialogs().warning(ptgszlah::missingTablesText());
        return;
    }
    QString folder = ui->ed_export_helye->text().trimmed();
    // A non-empty folder gets a trailing slash; e.g. "nav_export" and "ptgszlah.xml" give
    // nav_export/ptgszlah.xml, and an empty folder means the work directory itself.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QDir().mkpath(platform::workPath(folder.isEmpty() ? QStringLiteral(".") : folder));
    const QString path = platform::workPath(folder + name);

    ui->Btn_datum->setEnabled(false);
    ui->button1->setEnabled(false);
    bool written = false;
    // The buttons come back also after a failed run.
    runCommand([&] {
        try {
            // Declarant edits are saved first, so the export reads what the panels show.
            storeEdits();
            ExportProgress progress;
            int n = 0;
            // The total is unknown (count 0), so each step reports a running number n with the
            // run's text.
            ptgszlah::run(path,
                          ui->fizmod->currentText(),
                          from,
                          to,
                          {system_.get(), ptgszla_.get(), penzatv_.get()},
                          [&](const QString& text) { progress.step(++n, 0, text); });
            // Set only when run returns; an ExportError is shown and leaves this false, so no
            // success message follows.
            written = true;
        } catch (const ExportError& e) {
            platform::showError(e);
        }
    });
    ui->Btn_datum->setEnabled(true);
    ui->button1->setEnabled(true);
    if (written)
        platform::dialogs().message(ptgszlah::doneText() + QLatin1Char('\n') + QDir::toNativeSeparators(path));
}

void Tfnav_ptgszlah_export::button1Click() { close(); }

void Tfnav_ptgszlah_export::closeEvent(QCloseEvent* event)
{
    // What was typed into the declarant fields is kept.
    // Closing is no command: the window stays open when the fields cannot be stored.
    if (!runCommand([this] { storeEdits(); })) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
