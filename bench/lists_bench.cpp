// The invoice lists over 100 000 invoices of each kind and the turnover reports over about
// 500 000 items, against the plain SELECT of the same rows in the same run. Measured: the
// report prepared (every page laid out, its texts resolved) and its preview window shown
// with the first pages painted; the ratio counter is that time over the fastest of the
// baseline's runs.
#include "bench/support/DataGenerator.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include "invoicing/InvoiceLists.h"
#include "invoicing/TurnoverReports.h"
#include "core/report/RowSource.h"
#include <QElapsedTimer>
#include <QApplication>
#include "core/ui/ReportPreview.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <ctime>

namespace {

const period::Range kAll{QDate(2020, 1, 1), QDate(2025, 12, 31)};

// One database for every benchmark: the generated forint invoices (up to 9 items each, about
// 500 000 items), the same invoices again as foreign-currency ones at 400 forints, and the
// items of every tenth of them as foreign-currency items.
void openDatabase()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (made)
        return;
    made = true;
    // VARNOLT_BENCH_LISTS_DIR names a folder whose database an earlier run left (kept).
    const QString reuse = qEnvironmentVariable("VARNOLT_BENCH_LISTS_DIR");
    if (!reuse.isEmpty()) {
        platform::setWorkDir(reuse);
        db::Schema::openWorkingDatabase(reuse);
        return;
    }
    GeneratedSizes sizes;
    sizes.invoices = benchInvoiceCount();
    sizes.maxItemsPerInvoice = 9;
    generateDatabase(dir.path(), sizes);
    platform::setWorkDir(dir.path());
    db::Schema::openWorkingDatabase(dir.path());
    auto& d = db::Database::instance();
    db::Transaction t;
    d.exec(QStringLiteral(
        "INSERT INTO mszkifej_deviza (KOD, kod_hosszu, AVKOD, AVNEV1, FIZMOD, DATUM, TELJ_DAT, FIZ_HAT, TELJESITVE, "
        "SZAMLFT, AFA_ERTEK, MINDOSSZESEN, ARFOLYAM, DEVIZAKOD) "
        "SELECT KOD, replace(kod_hosszu, '/BSZ', '/DEV'), AVKOD, AVNEV1, FIZMOD, DATUM, TELJ_DAT, FIZ_HAT, TELJESITVE, "
        "SZAMLFT / 400, AFA_ERTEK / 400, MINDOSSZESEN / 400, 400, 'EUR' FROM mszkifej"));
    d.exec(QStringLiteral(
        "INSERT INTO mktet_deviza (KOD, AVKOD, CIKKSZAM, NEV, KESZLET, EGYSEGAR, AFA, DATUM) "
        "SELECT KOD, AVKOD, CIKKSZAM, NEV, KESZLET, EGYSEGAR / 400, AFA, replace(DATUM, '-', '.') FROM mktet "
        "WHERE id % 10 = 0"));
    t.commit();
    if (qEnvironmentVariableIsSet("VARNOLT_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        fprintf(stderr, "database kept in %s\n", qPrintable(dir.path()));
    }
}

// CPU time of this thread in milliseconds: on a busy machine it varies far less than the
// wall clock, so the ratio_cpu counter is the steadier figure.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Times {
    double wall = 0, cpu = 0;
};

// Reads every value of every row of a query, as a window that shows them would.
Times plainSelect(const QString& sql, const QVariantList& params)
{
    const double cpu = cpuMs();
    QElapsedTimer timer;
    timer.start();
    QSqlQuery q = db::Database::instance().exec(sql, params);
    const int n = q.record().count();
    qint64 rows = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    benchmark::DoNotOptimize(rows);
    return {timer.nsecsElapsed() / 1e6, cpuMs() - cpu};
}

Times operator+(Times a, Times b) { return {a.wall + b.wall, a.cpu + b.cpu}; }

Times fastest(const std::function<Times()>& run)
{
    Times best = run();
    for (int i = 0; i < 2; ++i) {
        const Times t = run();
        best = {std::min(best.wall, t.wall), std::min(best.cpu, t.cpu)};
    }
    return best;
}

template <class Prepare>
void measure(benchmark::State& state, Times baseline, Prepare prepare)
{
    double total = 0, totalCpu = 0;
    int pages = 0;
    for (auto _ : state) {
        const double cpu = cpuMs();
        QElapsedTimer timer;
        timer.start();
        auto prepared = prepare();
        pages = prepared->pageCount();
        ReportPreview preview(std::move(prepared), QStringLiteral("Lista"));
        preview.show();
        benchmark::DoNotOptimize(preview.grab());   // the first pages painted
        total += timer.nsecsElapsed() / 1e6;
        totalCpu += cpuMs() - cpu;
    }
    state.counters["baseline_ms"] = baseline.wall;
    state.counters["ratio"] = total / double(state.iterations()) / baseline.wall;
    state.counters["ratio_cpu"] = totalCpu / double(state.iterations()) / baseline.cpu;
    state.counters["pages"] = pages;
}

void BM_InvoiceList(benchmark::State& state)
{
    openDatabase();
    const auto kind = invoicelists::Kind(state.range(0));
    state.SetLabel(invoicelists::listKind(kind).window);
    const invoicelists::Filter f{kAll, QStringLiteral("2020.01.01"), QStringLiteral("2025.12.31"), {}};
    const invoicelists::Query q = invoicelists::rowsQuery(kind, f);
    const Times baseline = fastest([&] { return plainSelect(q.sql, q.params); });
    measure(state, baseline, [&] { return invoicelists::prepare(kind, f); });
}
BENCHMARK(BM_InvoiceList)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

// The baseline of the turnover reports: the items of the period, both kinds, with the
// columns the sums read.
Times plainItems(const turnover::Filter&)
{
    return plainSelect(QStringLiteral("SELECT AVKOD, CIKKSZAM, KESZLET, EGYSEGAR, AFA FROM mktet "
                                      "WHERE DATUM >= ? AND DATUM < ?"),
                       {QStringLiteral("2020-01-01"), QStringLiteral("2026-01-01")})
           + plainSelect(QStringLiteral("SELECT KOD, AVKOD, CIKKSZAM, KESZLET, EGYSEGAR, AFA FROM mktet_deviza "
                                        "WHERE DATUM BETWEEN ? AND ?"),
                         {QStringLiteral("2020.01.01"), QStringLiteral("2025.12.31")});
}

void BM_Turnover(benchmark::State& state)
{
    openDatabase();
    const auto kind = turnover::Kind(state.range(0));
    state.SetLabel(kind == turnover::Kind::Customers ? "Tfvevok_forgalma" : "Tftermekek_forgalma");
    const turnover::Filter f{kAll, QStringLiteral("2020.01.01"), QStringLiteral("2025.12.31")};
    state.counters["items"] = double(db::Database::instance().scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM mktet) + "
                                                                                     "(SELECT COUNT(*) FROM mktet_deviza)"))
                                         .toLongLong());
    const Times baseline = fastest([&] { return plainItems(f); });
    measure(state, baseline, [&] { return turnover::prepare(kind, f); });
}
BENCHMARK(BM_Turnover)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
