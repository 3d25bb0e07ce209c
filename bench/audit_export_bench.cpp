// The audit export of generated forint invoices with five items each: 10 000 and 100 000
// invoices, timed and with the process's peak memory after each run. Budget: linear (the
// time per invoice stays the same), under 30 s for 100 000, memory flat (the file is
// streamed, nothing grows with the number of invoices).
#include "support/DataGenerator.h"
#include "support/Figures.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include "reporting/AuditExport.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_AuditExport(benchmark::State& state)
{
    const int invoices = int(state.range(0));
    QTemporaryDir dir;
    GeneratedSizes sizes;
    sizes.invoices = invoices;
    sizes.minItemsPerInvoice = 5;
    sizes.maxItemsPerInvoice = 5;
    copyGeneratedDatabase(dir.path(), sizes);
    platform::setWorkDir(dir.path());
    db::Schema::openWorkingDatabase(dir.path());

    auditexport::Options o;
    o.range = auditexport::Range::Datum;
    o.from = QStringLiteral("2000.01.01");
    o.to = QStringLiteral("2099.12.31");
    o.exportDate = QStringLiteral("2026.03.10");
    o.path = platform::workPath(QStringLiteral("nav_export_BSZ.xml"));
    int written = 0;
    double ms = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        written = auditexport::run(o).count;
        ms = elapsedMs(t);
        state.SetIterationTime(ms / 1000.0);
    }
    if (written != invoices)
        state.SkipWithError("not every invoice was written");
    state.counters["invoices"] = written;
    state.counters["us_per_invoice"] = written > 0 ? ms * 1000.0 / written : 0;
    state.counters["file_MB"] = double(QFileInfo(o.path).size()) / 1e6;
    state.counters["peak_MB"] = peakMemoryMb();
    db::Database::instance().close();
}
BENCHMARK(BM_AuditExport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
