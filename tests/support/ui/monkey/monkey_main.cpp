// Random input against the whole program: keys, shortcuts, typed junk, pastes, clicks and
// menu commands sent to whatever window is active (the pop-up or modal one first), offscreen,
// in a fresh working directory of its own.
//
//   VARNOLT_MONKEY_SEED     the seed (default 20261214); the same seed gives the same choices
//   VARNOLT_MONKEY_SECONDS  how long to run (default 20)
//
// A crash or a program that stops answering for VARNOLT_MONKEY_HANG seconds (default 60)
// fails the run with the seed and the last actions.
#include "Monkey.h"
#include "app/Startup.h"
#include "app/Tfomenu.h"
#include "core/db/Database.h"
#include "core/platform/Dialogs.h"
#include "core/platform/WorkDir.h"
#include "core/ui/Application.h"
#include "core/ui/WidgetDialogs.h"
#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The authority's address: a closed port of this machine, so nothing ever leaves it.
    qputenv("VARNOLT_NAV_BASE_URL", "https://127.0.0.1:9");
    bool ok = false;
    quint32 seed = qEnvironmentVariable("VARNOLT_MONKEY_SEED").toUInt(&ok);
    if (!ok)
        seed = 20261214;
    int seconds = qEnvironmentVariable("VARNOLT_MONKEY_SECONDS").toInt(&ok);
    if (!ok || seconds <= 0)
        seconds = 20;
    int hang = qEnvironmentVariable("VARNOLT_MONKEY_HANG").toInt(&ok);
    if (!ok || hang <= 0)
        hang = 60;

    QTemporaryDir dir;
    if (!dir.isValid())
        return 3;
    // The templates and scripts the program loads by name, as `make run` lays them out.
    if (QProcess::execute(QStringLiteral("bash"), {QStringLiteral(VARNOLT_SOURCE_DIR "/tools/prepare-workdir.sh"), dir.path()})
        != 0)
        return 3;
    QDir::setCurrent(dir.path());
    platform::setWorkDir(dir.path());

    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnolt-monkey"));
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    Application::installQtTranslation(&app);
    WidgetDialogs boxes;
    platform::setDialogs(&boxes);

    std::fprintf(stderr, "monkey: seed %u, %d s\n", seed, seconds);
    int result = 1;
    {
        auto started = startVarnolt();
        if (!started)
            return 3;
        Monkey monkey(seed, seconds, hang, started->mainWindow.get());
        monkey.start();
        result = app.exec();
        std::fprintf(stderr, "monkey: seed %u, %lld actions in %d s, nothing crashed or hung\n", seed, monkey.actions(), seconds);
    }
    db::Database::instance().close();
    platform::setDialogs(nullptr);
    return result;
}
