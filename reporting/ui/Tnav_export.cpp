/*
 * Runs the audit export window. The constructor seeds the fields from the settings: the current
 * year's date range, the two flags and today's date. The handlers keep the export folder and the
 * XML file name in step with the chosen invoice kind and folder. runExport builds the options from
 * the fields and the stored kind state, then calls auditexport::run with the progress bar.
 * kindCode_ and tables_ are changed only by c_szamlatipusExit, which runExport calls first, so a
 * kind typed but not yet confirmed is still taken.
 */
#include "reporting/ui/Tnav_export.h"
#include "ui_Tnav_export.h"
#include "reporting/ui/ExportProgress.h"
#include "reporting/ui/MonthChoice.h"
#include "reporting/XmlFileWriter.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "core/ui/Commands.h"
#include "core/platform/WorkDir.h"
#include "core/routines/PeriodRules.h"
#include "core/settings/Settings.h"
#include "core/ui/DateField.h"
#include <QDir>
#include <QFileDialog>

Tnav_export::Tnav_export(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tnav_export>())
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);

    const AppSettings& s = settings();
    // If the stored year does not parse, the date fields keep the values the form gave them.
    if (const auto year = period::parseYear(s.aktev)) {
        ui->edk_datum->setDate(period::yearRange(*year).from);
        ui->edv_datum->setDate(period::yearRange(*year).to);
    }
    kisadozo_ = s.kisadozo;
    vallalkozo_ = s.vallalkozo;
    // Taken once here, so every run from this window carries the day it was opened.
    exportDate_ = period::dateText(platform::clock().today());
    ui->c_szamlatipus->addItems({QStringLiteral("/BSZ Belföldi számla"), QStringLiteral("/DEV Devizás számla")});
    ui->c_szamlatipus->setCurrentIndex(0);
    for (int m = 1; m <= 12; ++m)
        ui->honapok->addItem(period::monthItem(m));
    // An empty last item and index -1 leave no month chosen at first; honapokChange changes the
    // dates only when chosenMonth yields a range.
    ui->honapok->addItem(QString());
    ui->honapok->setCurrentIndex(-1);
    ui->DirectoryEdit1->setText(QStringLiteral("nav_export"));
    ui->ed_export_helye->setText(QStringLiteral("nav_export/"));
    // Matches the initial kind code, so the shown file name is right before any kind is picked.
    ui->Ed_xml_helye->setText(auditexport::fileNameOf(kindCode_));

    chooseFolder = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Az export mappája"), start);
    };

    connectCommand(ui->c_szamlatipus, &QComboBox::activated, this, [this] { c_szamlatipusExit(); });
    connectCommand(ui->c_szamlatipus->lineEdit(), &QLineEdit::editingFinished, this, &Tnav_export::c_szamlatipusExit);
    onMonthChosen(ui->honapok, [this] { honapokChange(); });
    connectCommand(ui->DirectoryEdit1Button, &QToolButton::clicked, this, &Tnav_export::DirectoryEdit1Click);
    connectCommand(ui->DirectoryEdit1, &QLineEdit::returnPressed, this, &Tnav_export::DirectoryEdit1KeyPress);
    connectCommand(ui->Btn_datum, &QPushButton::clicked, this, &Tnav_export::Btn_datumClick);
    connectCommand(ui->Btn_sorszam, &QPushButton::clicked, this, &Tnav_export::Btn_sorszamClick);
    connectCommand(ui->btn_vege, &QPushButton::clicked, this, &Tnav_export::btn_vegeClick);
    // Enter in a field is not the default button: only the two buttons start a run.
    for (QPushButton* b : {ui->Btn_datum, ui->Btn_sorszam, ui->btn_vege})
        b->setAutoDefault(false);
}

Tnav_export::~Tnav_export() = default;

void Tnav_export::c_szamlatipusExit()
{
    const QString code = auditexport::kindCodeOf(ui->c_szamlatipus->currentText());
    // Leaving the combo without changing the kind does nothing, so the folder and table set are
    // not touched again.
    if (code == kindCode_)
        return;
    kindCode_ = code;
    ui->Ed_xml_helye->setText(auditexport::fileNameOf(kindCode_));
    QDir().mkdir(platform::workPath(ui->ed_export_helye->text()));
    // A code of no known kind keeps the tables of the last one.
    if (const auto t = auditexport::tablesOfKind(kindCode_))
        tables_ = *t;
}

void Tnav_export::DirectoryEdit1Click()
{
    // With no chooser set, or a cancelled dialog (empty answer), the folder stays as it was.
    const QString chosen = chooseFolder ? chooseFolder(platform::workPath(ui->DirectoryEdit1->text())) : QString();
    if (chosen.isEmpty())
        return;
    ui->DirectoryEdit1->setText(chosen);
    // The trailing slash matters because runExport joins this text and the file name directly,
    // e.g. "nav_export/" plus the file name.
    ui->ed_export_helye->setText(chosen + QLatin1Char('/'));
    QDir().mkdir(platform::workPath(chosen));
}

void Tnav_export::DirectoryEdit1KeyPress()
{
    const QString folder = ui->DirectoryEdit1->text().trimmed();
    // Blank text leaves the export place unchanged; no folder is made here, since runExport
    // creates it before writing.
    if (!folder.isEmpty())
        ui->ed_export_helye->setText(folder + QLatin1Char('/'));
}

void Tnav_export::honapokChange()
{
    if (const auto r = chosenMonth(ui->honapok)) {
        ui->edk_datum->setDate(r->from);
        ui->edv_datum->setDate(r->to);
    }
}

void Tnav_export::Btn_datumClick()
{
    // A false commit from either field stops the run before the validity check.
    if (!ui->edk_datum->commit() || !ui->edv_datum->commit())
        return;
    // Taken dates are days; only a field left empty from the start has none.
    if (!ui->edk_datum->date().isValid() || !ui->edv_datum->date().isValid()) {
        // When both dates are invalid, the start field is the one reported and focused.
        DateField* bad = !ui->edk_datum->date().isValid() ? ui->edk_datum : ui->edv_datum;
        platform::dialogs().warning(
            QStringLiteral("A dátum nem érvényes, éééé.hh.nn alakban adja meg: \"%1\".").arg(bad->text()));
        bad->setFocus();
        return;
    }
    runExport(auditexport::Range::Datum);
}

void Tnav_export::Btn_sorszamClick() { runExport(auditexport::Range::Sorszam); }

void Tnav_export::btn_vegeClick() { close(); }

void Tnav_export::setBusy(bool busy)
{
    // Disables both run buttons, exit and the kind combo, so the kind cannot change during a run.
    for (QWidget* w : {static_cast<QWidget*>(ui->Btn_datum),
                       static_cast<QWidget*>(ui->Btn_sorszam),
                       static_cast<QWidget*>(ui->btn_vege),
                       static_cast<QWidget*>(ui->c_szamlatipus)})
        w->setEnabled(!busy);
}

void Tnav_export::runExport(auditexport::Range range)
{
    // Applies a kind still pending in the combo's text before its code and tables are copied.
    c_szamlatipusExit();
    auditexport::Options o;
    o.kindCode = kindCode_;
    o.tables = tables_;
    o.range = range;
    // The range picks which pair of fields supplies the bounds; they are passed on as text.
    o.from = range == auditexport::Range::Datum ? ui->edk_datum->text() : ui->edk_sorszam->text();
    o.to = range == auditexport::Range::Datum ? ui->edv_datum->text() : ui->edv_sorszam->text();
    o.exportDate = exportDate_;
    o.kisadozo = kisadozo_;
    o.vallalkozo = vallalkozo_;
    o.nyilv_szam = settings().nyilv_szam;
    QDir().mkdir(platform::workPath(ui->ed_export_helye->text()));
    o.path = platform::workPath(ui->ed_export_helye->text() + ui->Ed_xml_helye->text());

    setBusy(true);
    ui->ProgressBar1->setValue(0);
    auditexport::Outcome out;
    // The window leaves its busy state also after a failed run.
    const bool ok = runCommand([&] {
        try {
            ExportProgress progress(ui->ProgressBar1);
            out =
                auditexport::run(o, [&](int done, int count) { progress.step(done, count, QStringLiteral("Számlák exportja")); });
        } catch (const ExportError& e) {
            platform::showError(e);
        }
    });
    setBusy(false);
    ui->ProgressBar1->setValue(0);
    // A failed command or an empty message ends without a box.
    if (!ok || out.message.isEmpty())
        return;
    // Only when some invoices were exported does the box also show the file path, in native
    // separators.
    if (out.count == 0)
        platform::dialogs().message(out.message);
    else
        platform::dialogs().message(out.message + QLatin1Char('\n') + QDir::toNativeSeparators(o.path));
}
