// Start-up of the main window on a database of 100 000 invoices, against opening the same
// file and showing an empty window. The budget (at most 1.5 times the baseline) is measured
// on whole processes, which is what the user waits for; the in-process pair shows the
// program's own share.
#include "support/DataGenerator.h"
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/Dialogs.h"
#include "core/platform/WorkDir.h"
#include "app/Tfomenu.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

bool runChild(const char* mode)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(mode), workDir->path()});
    return child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// The two starts alternate, so a busy machine slows both alike; "ratio" is the budget's figure.
void BM_ProcessStartupAgainstEmptyWindow(benchmark::State& state)
{
    double mainMs = 0, emptyMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const bool okMain = runChild("main");
        mainMs += t.nsecsElapsed() / 1e6;
        t.restart();
        const bool okEmpty = runChild("empty");
        emptyMs += t.nsecsElapsed() / 1e6;
        if (!okMain || !okEmpty) {
            state.SkipWithError("a child process failed");
            break;
        }
    }
    const double n = double(state.iterations());
    state.counters["main_ms"] = mainMs / n;
    state.counters["empty_ms"] = emptyMs / n;
    state.counters["ratio"] = emptyMs > 0 ? mainMs / emptyMs : 0;
}
BENCHMARK(BM_ProcessStartupAgainstEmptyWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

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
        window.repaint();   // painted: what the user sees; work the window defers comes after
    } else {
        db::Database::instance().open(platform::workPath(db::Schema::fileName()));
        db::Database::instance().scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        QWidget window;
        window.resize(1100, 680);
        window.show();
        window.repaint();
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
