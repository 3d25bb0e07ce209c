// The main window's commands: what each menu item and button of the main window does.
#include "app/Tfomenu.h"
#include "invoicing/ui/InvoiceWindows.h"
#include "invoicing/ui/SequenceCommands.h"
#include "invoicing/ui/InvoiceListWindows.h"
#include "ui_Tfomenu.h"
#include "core/settings/AppStartup.h"
#include "core/settings/Settings.h"
#include "core/routines/Sound.h"
#include "core/platform/ShowErrors.h"
#include "core/platform/WorkDir.h"
#include "core/ui/BackupCommands.h"
#include "core/ui/MaintenanceCommands.h"
#include "core/ui/RegisterWindows.h"
#include "core/ui/Tabout_kv.h"
#include "core/ui/Tfnaplo.h"
#include "reporting/ui/TFnavonline_indy_window.h"
#include "reporting/ui/Tfnavonline_indy_user_test.h"
#include "core/ui/Tregisztracio2.h"
#include "reporting/PtgszlahExport.h"
#include "reporting/ui/Tfnav_ptgszlah_export.h"
#include "reporting/ui/Tnav_export.h"
#include "reporting/ui/Tnavonline_utemezo.h"
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinterInfo>

// Registers
void Tfomenu::MenuItem4Click() { registers::showNamedDays(); }
// The register commands only show the register windows, which start-up makes after the first paint
// or on their first request.
void Tfomenu::MenuItem5Click() { registers::showProducts(); }
void Tfomenu::MenuItem6Click() { registers::showCustomers(); }
void Tfomenu::MenuItem7Click() { registers::showTowns(); }
void Tfomenu::MenuItem8Click() { registers::showCodes(); }
void Tfomenu::MenuItem57Click() { listwindows::setPeriod(this); }

// Invoicing
void Tfomenu::Button5Click()
{
    // The scheduler is paused while the invoice window is open; utemezo_start afterwards turns it
    // back on and shows the pending-report warning once, not again on reactivation.
    utemezo_stop();
    openForintInvoices(this);
    utemezo_start();
}

void Tfomenu::BitBtn6Click()
{
    utemezo_stop();
    openForeignInvoices(this);
    utemezo_start();
}

void Tfomenu::MenuItem55Click() { sequence_commands::changeYear(); }

// Lists and turnover reports
void Tfomenu::MenuItem48Click() { listwindows::openInvoiceList(this, invoicelists::Kind::Issued); }
void Tfomenu::MenuItem49Click() { listwindows::openInvoiceList(this, invoicelists::Kind::Completed); }
void Tfomenu::MenuItem50Click() { listwindows::openInvoiceList(this, invoicelists::Kind::Unpaid); }
void Tfomenu::MenuItem12Click() { listwindows::openInvoiceList(this, invoicelists::Kind::IssuedDeviza); }
void Tfomenu::MenuItem45Click() { listwindows::openInvoiceList(this, invoicelists::Kind::CompletedDeviza); }
void Tfomenu::MenuItem51Click() { listwindows::openInvoiceList(this, invoicelists::Kind::UnpaidDeviza); }
void Tfomenu::MenuItem44Click() { listwindows::openTurnover(this, turnover::Kind::Products); }
void Tfomenu::MenuItem52Click() { listwindows::openTurnover(this, turnover::Kind::Customers); }

void Tfomenu::BitBtn2Click()
{
    {
        // The inner block ends the dialog before the restart message, and close() then ends the
        // program through closeEvent, so the commit and the exit backup still run.
        Tregisztracio2 dialog(this);
        dialog.exec();
    }
    platform::dialogs().message(QStringLiteral("Az esetleges változtatások érvényesítéséhez a programot ujra kell indítani."));
    close();
}

void Tfomenu::BitBtn4Click()
{
    // The diagnostics window also runs with the scheduler paused, resumed with the same warning
    // check as the invoice windows.
    utemezo_stop();
    {
        TFnavonline_indy_window window(this);
        window.exec();
    }
    utemezo_start();
}

void Tfomenu::MenuItem35Click() { maintenance_commands::deleteMasterData(); }
void Tfomenu::MenuItem18Click() { sequence_commands::deleteDocuments(this); }
void Tfomenu::MenuItem24Click() { maintenance_commands::fillAddressNames(); }

void Tfomenu::MenuItem41Click()
{
    try {
        startup::ptgszlahWorkTables();
    } catch (const db::DbError& e) {
        // On failure only the error is shown; the completion message is skipped.
        platform::showError(e, QStringLiteral("A PTGSZLA adatbázis nem készült el: %1"));
        return;
    }
    platform::dialogs().message(startup::ptgszlahDoneText());
}

void Tfomenu::ujmezokkesziteseClick() { startup::ujmezokkeszitese(); }

void Tfomenu::MenuItem58Click() { maintenance_commands::showTableBrowser(this); }
void Tfomenu::MenuItem39Click()
{
    Tnav_export w(this);
    w.exec();
}

void Tfomenu::MenuItem40Click()
{
    // The window keeps its data in the tables of "PTGSZLA adatbázis előállitása".
    if (!ptgszlah::workTablesExist()) {
        // Without the work tables the export window is not opened at all.
        platform::dialogs().warning(ptgszlah::missingTablesText());
        return;
    }
    Tfnav_ptgszlah_export w(this);
    w.exec();
}

void Tfomenu::MenuItem14Click() { backup_commands::showBackupWindow(this); }
void Tfomenu::MenuItem15Click()
{
    // Closing goes through FormClose like any other close, so commit and exit backup run after the
    // restore.
    if (backup_commands::restore(this))
        close(); // the restored data is read by the next start
}
void Tfomenu::BitBtn_gyorsadatmentesClick() { backup_commands::quickBackup(this); }
void Tfomenu::BitBtn5Click() { maintenance_commands::showSoundSettings(this); }
void Tfomenu::Button2Click() { maintenance_commands::showStockCard(this); }

void Tfomenu::BitBtn3Click()
{
    Tabout_kv about(this);
    about.exec();
}

void Tfomenu::SpeedButton_naploClick()
{
    Tfnaplo naplo(this);
    naplo.exec();
}

void Tfomenu::BitBtn_onlinetesztClick()
{
    // Uses the result stored by the last internet check, set in FormCreate and again by the
    // internet switch.
    if (!settings().internet_elerheto) {
        platform::dialogs().message(QStringLiteral("Nincs internet hozzáférés."));
        return;
    }
    utemezo_stop();
    {
        Tfnavonline_indy_user_test dialog(this);
        dialog.exec();
    }
    utemezo_start();
}

void Tfomenu::Btn_online_utemezoClick()
{
    if (!settings().internet_elerheto) {
        platform::dialogs().message(QStringLiteral("Nincs internet hozzáférés"));
        return;
    }
    // The flags stay as they are: the scheduler takes them for each tick only.
    Tnavonline_utemezo w(this);
    w.exec();
}

void Tfomenu::BitBtninternet_bekiClick()
{
    // The switch is flipped and checked again right away; the check updates the indicator through
    // the callback set in the constructor.
    settings().internet_kikapcsolva = !settings().internet_kikapcsolva;
    internetnet_check();
}

void Tfomenu::Btn_nyomtatokivClick()
{
    QPrinter printer;
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    const int current = settings().nyomtato_index;
    // The dialog opens on the stored printer only when its index is still in the list; otherwise
    // on the system default.
    if (current >= 0 && current < printers.size())
        printer.setPrinterName(printers.at(current));
    QPrintDialog dialog(&printer, this);
    dialog.exec(); // a cancel still refreshes the text from the current printer
    const int index = printers.indexOf(printer.printerName());
    // A printer name not in the list (indexOf gives -1) falls back to index 0. Example: printers
    // [A, B, C], choosing B gives index 1 and the text "       1 B".
    selectPrinter(index < 0 ? 0 : index, QString(7, QLatin1Char(' ')));
}

void Tfomenu::Image12DblClick()
{
    AppSettings& s = settings();
    // The number advances even when its file is missing or does not load; the old picture then
    // stays on screen.
    s.hatterkep_sorszam = startup::nextBackgroundNumber(s.hatterkep_sorszam);
    const QString file = platform::workPath(startup::backgroundFile(s.hatterkep_sorszam));
    if (QFileInfo::exists(file)) {
        QPixmap pm(file);
        if (!pm.isNull())
            ui->Image12->setPixmap(pm);
    }
}

void Tfomenu::MenuItem23Click()
{
    // The farewell sound and the about box come before the close, which then runs FormClose.
    if (settings().kellsound)
        ::hang(QStringLiteral("vege"));
    {
        Tabout_kv about(this);
        about.exec();
    }
    close();
}

// Same path as the window's own close button: closeEvent and FormClose.
void Tfomenu::btn_vegeClick() { close(); }
