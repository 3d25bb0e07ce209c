// The invoice lists over 100 000 invoices of each kind and the turnover reports over about
// 500 000 items, against the plain SELECT of the same rows in the same run. Measured: the
// report prepared (every page laid out, its texts resolved) and its preview window shown
// with the first pages painted. Each iteration runs the baseline and then the report, so a
// busy machine slows both alike; the ratio counters are the median report time over the
// median baseline time (ratio_min: fastest over fastest).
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
#include <malloc.h>
#include <functional>
#include <vector>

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
    d.exec(QStringLiteral("INSERT INTO mktet_deviza (KOD, AVKOD, CIKKSZAM, NEV, KESZLET, EGYSEGAR, AFA, DATUM) "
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

template <class Prepare>
void measure(benchmark::State& state, const std::function<Times()>& baseline, Prepare prepare)
{
    baseline(); // one run first, so that neither side pays for the first read of the file
    std::vector<double> base, baseCpu, report, reportCpu;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // What the previous report freed goes back first, so the baseline does not run on
        // its leftovers.
        malloc_trim(0);
        const Times b = baseline();
        base.push_back(b.wall);
        baseCpu.push_back(b.cpu);
        state.ResumeTiming();
        const double cpu = cpuMs();
        QElapsedTimer timer;
        timer.start();
        auto prepared = prepare();
        pages = prepared->pageCount();
        ReportPreview preview(std::move(prepared), QStringLiteral("Lista"));
        preview.show();
        benchmark::DoNotOptimize(preview.grab()); // the first pages painted
        report.push_back(timer.nsecsElapsed() / 1e6);
        reportCpu.push_back(cpuMs() - cpu);
    }
    state.counters["baseline_ms"] = median(base);
    state.counters["report_ms"] = median(report);
    state.counters["ratio"] = median(report) / median(base);
    state.counters["ratio_cpu"] = median(reportCpu) / median(baseCpu);
    state.counters["ratio_min"] = fastest(report) / fastest(base);
    state.counters["pages"] = pages;
}

void BM_InvoiceList(benchmark::State& state)
{
    openDatabase();
    const auto kind = invoicelists::Kind(state.range(0));
    state.SetLabel(invoicelists::listKind(kind).window);
    const invoicelists::Filter f{kAll, QStringLiteral("2020.01.01"), QStringLiteral("2025.12.31"), {}};
    const invoicelists::Query q = invoicelists::rowsQuery(kind, f);
    measure(
        state, [&] { return plainSelect(q.sql, q.params); }, [&] { return invoicelists::prepare(kind, f); });
}
BENCHMARK(BM_InvoiceList)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5);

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
    state.counters["items"] = double(db::Database::instance()
                                         .scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM mktet) + "
                                                                "(SELECT COUNT(*) FROM mktet_deviza)"))
                                         .toLongLong());
    measure(
        state, [&] { return plainItems(f); }, [&] { return turnover::prepare(kind, f); });
}
BENCHMARK(BM_Turnover)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(5);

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
