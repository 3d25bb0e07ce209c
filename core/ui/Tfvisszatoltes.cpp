/*
 * Restores the data from a chosen .tar.xz backup archive. BitBtn1Click fills in the archive name.
 * bt_mentesClick then checks the archive, saves the current data under a time-stamped name when
 * there is any, closes the database and runs the restore. On success it starts the restart; on
 * failure it reopens the database or ends the dialog. chooser and restarter are function-local
 * statics that callers can replace.
 */
#include "core/ui/Tfvisszatoltes.h"
#include "ui_Tfvisszatoltes.h"
#include "core/settings/Settings.h"
#include "core/backup/DataBackup.h"
#include "core/backup/RestoreFiles.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "core/ui/Commands.h"
#include "core/platform/WorkDir.h"
#include "core/ui/BackupCommands.h"
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>

std::function<QString(QWidget*, const QString&)>& Tfvisszatoltes::chooser()
{
    // The static is initialised once and returned by reference, so assigning through chooser()
    // replaces the file dialog for every later call.
    static std::function<QString(QWidget*, const QString&)> f = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getOpenFileName(
            parent, QStringLiteral("Mentés keresése"), folder, QStringLiteral("Adatmentések (*.tar.xz)"));
    };
    return f;
}

std::function<void()>& Tfvisszatoltes::restarter()
{
    // An empty restarter is skipped in bt_mentesClick, so the restart can be switched off by
    // assigning an empty function.
    static std::function<void()> f = [] {
        backup::startRestart(QCoreApplication::applicationPid(), QCoreApplication::applicationFilePath());
    };
    return f;
}

Tfvisszatoltes::Tfvisszatoltes(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfvisszatoltes>())
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    connectCommand(ui->BitBtn1, &QPushButton::clicked, this, &Tfvisszatoltes::BitBtn1Click);
    connectCommand(ui->bt_mentes, &QPushButton::clicked, this, &Tfvisszatoltes::bt_mentesClick);
    connectCommand(ui->button1, &QPushButton::clicked, this, &Tfvisszatoltes::button1Click);
    FormCreate();
}

Tfvisszatoltes::~Tfvisszatoltes() = default;

void Tfvisszatoltes::FormCreate() { ui->edmenteskonyvtar->setText(platform::workPath(QStringLiteral("mentes"))); }

void Tfvisszatoltes::BitBtn1Click()
{
    // The dialog opens in the folder shown in edmenteskonyvtar; an empty result means it was
    // cancelled, and the name already chosen stays.
    const QString chosen = chooser()(this, ui->edmenteskonyvtar->text());
    if (!chosen.isEmpty())
        ui->mentesnev->setText(chosen);
}

void Tfvisszatoltes::bt_mentesClick()
{
    // Surrounding spaces are cut off before the name is checked; the job itself judges a name that
    // is empty or missing.
    const QString archive = ui->mentesnev->text().trimmed();
    const QString shown = QFileInfo(archive).fileName();
    const auto checked = backup_commands::runJob(QStringLiteral("A mentés ellenőrzése: ") + shown,
                                                 [&archive] { return backup::startCheck(archive); });
    if (!checked.ok) {
        platform::dialogs().warning(checked.error);
        return;
    }
    auto& database = db::Database::instance();
    // Opened where the start refused the database, the window works without one.
    const bool wasOpen = database.isOpen();
    // The data of now is kept before anything is replaced.
    const QString before = QStringLiteral("v") + platform::clock().now().toString(QStringLiteral("yyMMdd_HHmmss"))
        + QStringLiteral("_visszatoltes_elott");
    backup::Result saved;
    // When neither an open database nor any of its files exist, nothing is saved, and saved keeps
    // its default value for the restore below.
    if (wasOpen || hasDataToKeep()) {
        saved = backup_commands::runJob(QStringLiteral("A mostani adatok mentése: ") + before,
                                        [&before] { return backup::startBackup(before); });
        if (!saved.ok) {
            platform::dialogs().error(QStringLiteral("A visszatöltés elmaradt, mert a mostani adatok mentése nem sikerült.\n")
                                      + saved.error);
            return;
        }
    }
    database.close();
    const auto put = backup_commands::runJob(QStringLiteral("Adatok visszatöltése: ") + shown,
                                             [&checked, &saved] { return backup::startRestore(checked, saved.archive); });
    if (!put.ok) {
        platform::dialogs().error(put.error);
        // The restore has put the old data back whole; if it could not, the message says where the
        // data lies, and the program ends rather than make a new database in its place.
        if (!wasOpen || !QFileInfo::exists(platform::workPath(db::Schema::fileName()))) {
            restored_ = true;
            accept();
            return;
        }
        db::Schema::openWorkingDatabase(platform::workDir());
        return;
    }
    restored_ = true;
    if (restarter())
        restarter()();
    platform::dialogs().message(QStringLiteral("Az adatok betöltése befejeződött. A programot ujra kell inditani."));
    accept();
}

bool Tfvisszatoltes::hasDataToKeep()
{
    // The names are the database file and the files a restore puts beside it; finding any one of
    // them in the work directory means there is something to keep.
    QStringList names{db::Schema::fileName()};
    names << backup::restoredBesideDatabase();
    return std::any_of(names.begin(), names.end(), [](const QString& n) { return QFileInfo::exists(platform::workPath(n)); });
}

void Tfvisszatoltes::button1Click() { reject(); }
