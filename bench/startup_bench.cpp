// Start-up of the main window on a database of 100 000 invoices, against opening the same
// file and showing an empty window. The budget: at most 1.5 times the baseline, measured
// as whole processes (BM_Process*), which is what the user waits for. The in-process pair
// shows where the program's own share goes.
#include "support/DataGenerator.h"
#include "core/Settings.h"
#include "core/Tadat.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/Dialogs.h"
#include "core/platform/WorkDir.h"
#include "core/ui/Tfomenu.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
QTemporaryDir* workDir = nullptr;
platform::RecordingDialogs* quietDialogs = nullptr;

void BM_StartupToShownMainWindow(benchmark::State& state)
{
    for (auto _ : state) {
        {
            Tfomenu window;
            window.FormCreate();
            Tadat data;
            window.show();
            QApplication::processEvents();
            benchmark::DoNotOptimize(window.isVisible());
            state.PauseTiming();
        }
        db::Database::instance().close();
        settings() = AppSettings{};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToShownMainWindow)->Unit(benchmark::kMillisecond);

void BM_OpenFileAndShowEmptyWindow(benchmark::State& state)
{
    const QString file = QDir(workDir->path()).filePath(db::Schema::fileName());
    for (auto _ : state) {
        {
            db::Database::instance().open(file);
            benchmark::DoNotOptimize(db::Database::instance().scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")));
            QWidget window;
            window.resize(1100, 680);
            window.show();
            QApplication::processEvents();
            state.PauseTiming();
        }
        db::Database::instance().close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFileAndShowEmptyWindow)->Unit(benchmark::kMillisecond);

void runChild(benchmark::State& state, const char* mode)
{
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QString::fromLatin1(mode), workDir->path()});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the child process failed");
            break;
        }
    }
}

void BM_ProcessStartupToShownMainWindow(benchmark::State& state) { runChild(state, "main"); }
BENCHMARK(BM_ProcessStartupToShownMainWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_ProcessOpenFileAndShowEmptyWindow(benchmark::State& state) { runChild(state, "empty"); }
BENCHMARK(BM_ProcessOpenFileAndShowEmptyWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// One start in a process of its own: the main window (creation handler, data module, shown)
// or the baseline (the same file opened, an empty window shown).
int childStart(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::RecordingDialogs dialogs;
    platform::setDialogs(&dialogs);
    platform::setWorkDir(QString::fromLocal8Bit(argv[3]));
    const bool main = qstrcmp(argv[2], "main") == 0;
    if (main) {
        Tfomenu window;
        window.FormCreate();
        Tadat data;
        window.show();
        QApplication::processEvents();
    } else {
        db::Database::instance().open(platform::workPath(db::Schema::fileName()));
        db::Database::instance().scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        QWidget window;
        window.resize(1100, 680);
        window.show();
        QApplication::processEvents();
    }
    db::Database::instance().close();
    platform::setDialogs(nullptr);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0)
        return childStart(argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    platform::RecordingDialogs dialogs;
    quietDialogs = &dialogs;
    platform::setDialogs(&dialogs);
    platform::setWorkDir(dir.path());
    GeneratedSizes sizes;
    sizes.invoices = benchInvoiceCount();
    generateDatabase(dir.path(), sizes);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::setDialogs(nullptr);
    return 0;
}
