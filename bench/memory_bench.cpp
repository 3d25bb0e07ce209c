// Peak memory of the program with the forint invoice register open, and after paging
// through every row of it, on generated databases of 100 000 and 300 000 invoices. Each
// figure comes from a process of its own (the real start, then the register shown and
// paged through a page at a time). Budget: at most 120 MB after paging through 300 000.
#include "support/DataGenerator.h"
#include "support/Figures.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/platform/Dialogs.h"
#include "core/platform/WorkDir.h"
#include "app/Startup.h"
#include "app/Tfomenu.h"
#include "invoicing/ui/Teladasok.h"
#include "support/ChildMain.h"
#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// "<open MB> <paged MB>" from a child on the database of `dir`.
std::pair<double, double> measure(const QString& dir)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), dir});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return {-1, -1};
    const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
    return {f.value(0).toDouble(), f.value(1).toDouble()};
}

void BM_PeakMemoryPagingForintRegister(benchmark::State& state)
{
    const int invoices = int(state.range(0));
    QTemporaryDir dir;
    GeneratedSizes sizes;
    sizes.invoices = invoices;
    copyGeneratedDatabase(dir.path(), sizes);
    std::pair<double, double> mb;
    for (auto _ : state) {
        mb = measure(dir.path());
        if (mb.first < 0) {
            state.SkipWithError("the child failed");
            break;
        }
        state.SetIterationTime(mb.second / 1000.0); // shown in the time column as "ms" = MB
    }
    state.counters["open_MB"] = mb.first;
    state.counters["paged_MB"] = mb.second;
    state.counters["target_MB"] = 120;
}
BENCHMARK(BM_PeakMemoryPagingForintRegister)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

int child(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::RecordingDialogs dialogs;
    platform::setDialogs(&dialogs);
    platform::setWorkDir(QString::fromLocal8Bit(argv[2]));
    auto started = startVarnolt();
    if (!started)
        return 1;
    QApplication::processEvents();
    settings().aktev = QStringLiteral("2026");
    double openMb = 0;
    {
        Teladasok w(started->mainWindow.get());
        w.show();
        QApplication::processEvents();
        QApplication::processEvents();
        openMb = peakMemoryMb();
        QTableView* grid = w.headerGrid();
        QScrollBar* bar = grid->verticalScrollBar();
        for (int v = 0; v <= bar->maximum(); v += qMax(1, bar->pageStep())) {
            bar->setValue(v);
            QApplication::processEvents();
            QApplication::processEvents();
        }
    }
    std::printf("%.1f %.1f\n", openMb, peakMemoryMb());
    std::fflush(stdout);
    started.reset();
    db::Database::instance().close();
    return 0;
}

} // namespace

int main(int argc, char** argv) { return childOrBenchmarks(argc, argv, 1, child); }
