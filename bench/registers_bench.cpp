// Register opening, incremental search and word filter on large tables.
#include "core/Tadat.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const char* const kWords[] = {"alma", "körte", "Szilva", "csavar", "Anyacsavar", "festék", "Kovács",
                              "ragasztó", "Munkadíj", "szállítás", "Kft.", "Bt.", "tégla", "cement"};

QString words(QRandomGenerator& rnd, int n)
{
    QStringList w;
    for (int i = 0; i < n; ++i)
        w << QString::fromUtf8(kWords[rnd.bounded(int(std::size(kWords)))]);
    return w.join(QLatin1Char(' '));
}

struct Fixture {
    QTemporaryDir dir;
    Fixture()
    {
        platform::setWorkDir(dir.path());
        db::Schema::openWorkingDatabase(dir.path());
        auto& d = db::Database::instance();
        QRandomGenerator rnd(42);
        d.begin();
        for (int i = 1; i <= 50000; ++i)
            d.exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR, MEGYSEG, INFORMACIO) VALUES (?,?,?,?,?,?)"),
                   {QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), words(rnd, 3), QStringLiteral("27"),
                    rnd.bounded(100000) / 100.0, QStringLiteral("Db"), words(rnd, 6)});
        for (int i = 1; i <= 20000; ++i)
            d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, IRSZAM, VAROS, CIM, INFORMACIO) VALUES (?,?,?,?,?,?)"),
                   {QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), words(rnd, 2), QStringLiteral("1011"),
                    QStringLiteral("Budapest"), words(rnd, 2), words(rnd, 4)});
        d.commit();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_OpenProducts(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        db::Dataset ds(QStringLiteral("cikktorzs"));
        ds.setOrder({QStringLiteral("KOD")});
        ds.open();
        benchmark::DoNotOptimize(ds.recordCount());
    }
}
BENCHMARK(BM_OpenProducts)->Unit(benchmark::kMillisecond);

void BM_ReorderProducts(benchmark::State& state)
{
    fixture();
    db::Dataset ds(QStringLiteral("cikktorzs"));
    ds.setOrder({QStringLiteral("KOD")});
    ds.open();
    bool byName = false;
    for (auto _ : state) {
        byName = !byName;
        ds.setOrder({byName ? QStringLiteral("NEV") : QStringLiteral("KOD")});
    }
}
BENCHMARK(BM_ReorderProducts)->Unit(benchmark::kMillisecond);

void BM_FilterProducts(benchmark::State& state)
{
    fixture();
    db::Dataset ds(QStringLiteral("cikktorzs"));
    ds.setOrder({QStringLiteral("KOD")});
    ds.open();
    for (auto _ : state) {
        ds.setFilter([](const db::Record& r) { return r.text(QStringLiteral("NEV")).contains(QStringLiteral("alma")); });
    }
}
BENCHMARK(BM_FilterProducts)->Unit(benchmark::kMillisecond);

void BM_FindProducts(benchmark::State& state)
{
    fixture();
    db::Dataset ds(QStringLiteral("cikktorzs"));
    ds.setOrder({QStringLiteral("KOD")});
    ds.open();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ds.find(QStringLiteral("NEV"), QStringLiteral("zzz"), 3));
    }
}
BENCHMARK(BM_FindProducts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
