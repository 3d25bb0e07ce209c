#include "core/ui/BackupCommands.h"
#include "ui_Tfmentes.h"
#include "core/settings/Settings.h"
#include "core/backup/DataBackup.h"
#include "core/db/Database.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "core/platform/WorkDir.h"
#include "core/ui/Tdolgozom.h"
#include "core/ui/Tfmentes.h"
#include "core/ui/Tfvisszatoltes.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace backup_commands {

namespace {
bool g_running = false; // a backup, check or restore is being followed

QString busyText() { return QStringLiteral("Egy adatmentés vagy visszatöltés már folyamatban van; várja meg a végét."); }

// A command given while another works (a timer's, one that slipped past the busy window) is
// refused before it changes anything.
bool refusedWhileBusy()
{
    if (g_running)
        platform::dialogs().warning(busyText());
    return g_running;
}

// Sets `mentes_fut` for one quick or exit backup, whatever happens in it.
struct Running {
    Running() { settings().mentes_fut = true; }
    ~Running() { settings().mentes_fut = false; }
};
} // namespace

void showBackupWindow(QWidget* parent)
{
    if (refusedWhileBusy())
        return;
    Tfmentes w(parent);
    w.exec();
}

void quickBackup(QWidget* parent)
{
    if (refusedWhileBusy())
        return;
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
    if (refusedWhileBusy())
        return;
    Running running;
    const QString name = backup::exitBackupName(platform::clock().now());
    if (QFileInfo::exists(backup::archivePath(name)))
        return;
    Tfmentes w(parent);
    w.show();
    w.form()->mentesnev->setText(name);
    // Nothing is asked: the user may leave it, the program ends once the archive is written.
    w.Button2Click(QStringLiteral("Kilépés előtti adatmentés: %1\nA program a mentés végén magától bezárul.").arg(name));
    w.hide();
}

bool restore(QWidget* parent)
{
    if (refusedWhileBusy())
        return false;
    if (!platform::dialogs().question(QStringLiteral(" Valóban betölti a korábban készített adatmentést ?\n"
                                                     "Ha ezt a pontot futtatja, felülíródnak adatai a korábbiakkal.\n")))
        return false;
    Tfvisszatoltes w(parent);
    w.exec();
    return w.restored();
}

bool offerRestoreAtStart(const QString& why)
{
    if (!platform::dialogs().question(why + QStringLiteral("\n\nMegnyitja most az „Adatmentések visszatöltése” ablakot?")))
        return false;
    // No main window stands yet: the restore brings its own busy window.
    Tdolgozom busy;
    Tdolgozom* const before = dolgozom;
    dolgozom = &busy;
    Tfvisszatoltes w;
    w.exec();
    dolgozom = before;
    return w.restored();
}

backup::Result runJob(const QString& text, const std::function<std::unique_ptr<backup::Job>()>& start)
{
    if (g_running) {
        backup::Result refused;
        refused.error = busyText();
        return refused;
    }
    g_running = true;
    struct Reset {
        ~Reset() { g_running = false; }
    } reset;
    const auto job = start();
    if (job->poll())
        return job->result();
    QPointer<Tdolgozom> busy = dolgozom;
    QElapsedTimer clock;
    clock.start();
    const auto show = [&] {
        if (busy)
            busy->showWork(QStringLiteral("%1 (%2 mp)").arg(text).arg(clock.elapsed() / 1000), job->progress());
    };
    if (busy)
        busy->startWork();
    show();
    // The event loop goes on (repaints, the clock); the job is looked at after each round.
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, show);
    tick.start();
    while (!job->poll())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();
    if (busy)
        busy->endWork();
    return job->result();
}

} // namespace backup_commands
