// Start-up to the painted main window on a database of 100 000 invoices, against a bare Qt
// window opening the same file. Both are whole processes, timed from their launch to their
// first paint, and alternated so a busy machine slows both alike. Budget: ratio at most 1.3.
// Both set up the application object as the program does. A third process, the bare window
// with one line of text, shows what Qt's text machinery (fonts) alone adds to any window
// that shows text: the floor under the program's own share.
#include "support/DataGenerator.h"
#include "support/Figures.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/Dialogs.h"
#include "core/platform/InstanceLock.h"
#include "core/platform/WorkDir.h"
#include "core/ui/Application.h"
#include "app/Startup.h"
#include "app/Tfomenu.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
QString g_workDir;
// The program's single-instance lock, given back before the child ends as the program does
// on its way out (a lock left behind would make the next start clear a stale one).
std::unique_ptr<platform::InstanceLock> g_lock;

// Launches one start and returns the milliseconds to its "painted" line (negative on failure).
double timedChild(const char* mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(mode), g_workDir});
    QByteArray out;
    while (!out.contains('\n') && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    const double ms = elapsedMs(t);
    child.waitForFinished(60000);
    return out.startsWith("painted") ? ms : -1;
}

void BM_StartupAgainstBareWindow(benchmark::State& state)
{
    std::vector<double> program, bare, text;
    for (auto _ : state) {
        for (const char* mode : {"main", "bare", "text"})
            timedChild(mode); // warms the file cache for all
        for (int i = 0; i < 15; ++i) {
            const double m = timedChild("main");
            const double b = timedChild("bare");
            const double t = timedChild("text");
            if (m < 0 || b < 0 || t < 0) {
                state.SkipWithError("a start failed");
                return;
            }
            program.push_back(m);
            bare.push_back(b);
            text.push_back(t);
        }
        state.SetIterationTime(median(program) / 1000.0);
    }
    state.counters["program_ms"] = median(program);
    state.counters["program_p90_ms"] = percentile(program, 0.9);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(program) / median(bare);
    state.counters["target_ratio"] = 1.3;
    state.counters["text_window_ms"] = median(text);
    state.counters["text_window_ratio"] = median(text) / median(bare);
}
BENCHMARK(BM_StartupAgainstBareWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Tells the parent when `w` has been painted for the first time, then ends the process
// without the tear-down (not part of the start).
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Queued: runs once the paint of the whole window is over.
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::fputs("painted\n", stdout);
                    std::fflush(stdout);
                    g_lock.reset();
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool seen_ = false;
};

// One start in a process of its own: the program's own start, or the baseline (the same file
// opened and one query run, an empty window of the main window's size shown), or the baseline
// with one line of text in its window.
int childStart(int argc, char** argv)
{
    Application app(argc, argv);
    setUpApplication(app);
    platform::RecordingDialogs dialogs;
    platform::setDialogs(&dialogs);
    platform::setWorkDir(QString::fromLocal8Bit(argv[3]));
    if (qstrcmp(argv[2], "main") == 0) {
        QString running;
        g_lock = platform::InstanceLock::acquire(platform::workDir(), &running);
        if (!g_lock)
            return 1;
        auto started = startVarnolt();
        if (!started)
            return 1;
        FirstPaint watch(started->mainWindow.get());
        app.exec();
    } else {
        db::Database::instance().open(platform::workPath(db::Schema::fileName()));
        db::Database::instance().scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        QWidget window;
        window.resize(1100, 680);
        if (qstrcmp(argv[2], "text") == 0)
            new QLabel(QStringLiteral("Varnolt online számla"), &window);
        FirstPaint watch(&window);
        window.show();
        app.exec();
    }
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0)
        return childStart(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_workDir = dir.path();
    GeneratedSizes sizes;
    sizes.invoices = benchInvoiceCount();
    copyGeneratedDatabase(dir.path(), sizes);
    {
        // The copy brought up to the program's schema once, as the first real start would.
        db::Schema::openWorkingDatabase(dir.path());
        db::Database::instance().close();
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
