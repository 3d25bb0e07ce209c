/*
 * The backup window. On creation it proposes a name from the current time and makes the "mentes"
 * work folder. Button2Click runs the named backup through backup_commands::runJob, with a busy
 * text, and shows the error on failure.
 */
#include "core/ui/Tfmentes.h"
#include "ui_Tfmentes.h"
#include "core/settings/Settings.h"
#include "core/backup/DataBackup.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "core/ui/Commands.h"
#include "core/platform/WorkDir.h"
#include "core/ui/BackupCommands.h"
#include <QDir>

Tfmentes::Tfmentes(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfmentes>())
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    connectCommand(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectCommand(ui->Button1, &QPushButton::clicked, this, &Tfmentes::Button1Click);
    FormCreate();
}

Tfmentes::~Tfmentes() = default;

void Tfmentes::FormCreate()
{
    ui->mentesnev->setText(backup::backupName(platform::clock().now()));
    QDir().mkpath(platform::workPath(QStringLiteral("mentes")));
}

bool Tfmentes::Button2Click(const QString& busyText)
{
    const QString name = ui->mentesnev->text().trimmed();
    // An empty busyText is replaced by "Adatmentés: " and the name.
    const auto r = backup_commands::runJob(busyText.isEmpty() ? QStringLiteral("Adatmentés: ") + name : busyText,
                                           [&name] { return backup::startBackup(name); });
    if (!r.ok) {
        platform::dialogs().error(r.error);
        return false;
    }
    // The closing message is skipped when settings().mentes_fut is set.
    if (!settings().mentes_fut)
        platform::dialogs().message(QStringLiteral("Az adatmentés befejeződött."));
    return true;
}

void Tfmentes::Button1Click() { accept(); }
