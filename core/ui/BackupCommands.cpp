#include "core/ui/BackupCommands.h"
#include "ui_Tfmentes.h"
#include "core/settings/Settings.h"
#include "core/backup/DataBackup.h"
#include "core/db/Database.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "core/platform/WorkDir.h"
#include "core/ui/Tfmentes.h"
#include "core/ui/Tfvisszatoltes.h"
#include <QFileInfo>

namespace backup_commands {

namespace {
// Sets `mentes_fut` for one quick or exit backup, whatever happens in it.
struct Running {
    Running() { settings().mentes_fut = true; }
    ~Running() { settings().mentes_fut = false; }
};
} // namespace

void showBackupWindow(QWidget* parent)
{
    Tfmentes w(parent);
    w.exec();
}

void quickBackup(QWidget* parent)
{
    Running running;
    Tfmentes w(parent);
    w.show();
    const QString name = backup::quickBackupName(platform::clock().now());
    w.form()->mentesnev->setText(name);
    if (w.Button2Click())
        platform::dialogs().message(QStringLiteral("Az automatikus adatmentés elkészült.\r") + name);
    w.hide();
}

void exitBackup(QWidget* parent)
{
    // Without its database or its script the program has nothing to save at exit.
    if (!db::Database::instance().isOpen() || !QFileInfo::exists(platform::workPath(QStringLiteral("mentes.sh"))))
        return;
    Running running;
    const QString name = backup::exitBackupName(platform::clock().now());
    if (QFileInfo::exists(backup::archivePath(name)))
        return;
    Tfmentes w(parent);
    w.show();
    w.form()->mentesnev->setText(name);
    w.Button2Click();
    w.hide();
}

bool restore(QWidget* parent)
{
    if (!platform::dialogs().question(QStringLiteral(" Valóban betölti a korábban készített adatmentést ?\n"
                                                     "Ha ezt a pontot futtatja, felülíródnak adatai a korábbiakkal.\n")))
        return false;
    Tfvisszatoltes w(parent);
    w.exec();
    return w.restored();
}

} // namespace backup_commands
