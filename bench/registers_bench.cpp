// Register opening, incremental search and word filter on large tables.
#include "core/registers/RegisterSearch.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include "core/ui/Tfforaktar.h"
#include "support/DataGenerator.h"
#include "support/Figures.h"
#include <QKeyEvent>
#include <QTableView>
#include <QApplication>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Word pool for the generated product and customer texts; it mixes capitalised and lower-case
// words and accented letters, and "Kft." and "Bt." appear here only in that spelling.
const char* const kWords[] = {"alma",
                              "körte",
                              "Szilva",
                              "csavar",
                              "Anyacsavar",
                              "festék",
                              "Kovács",
                              "ragasztó",
                              "Munkadíj",
                              "szállítás",
                              "Kft.",
                              "Bt.",
                              "tégla",
                              "cement"};

// Joins n words drawn uniformly from kWords, with repeats allowed, by single spaces; n = 3 may
// give "alma Kft. alma", and n = 0 gives an empty string. The words depend only on the generator's
// state, so the fixture's fixed seed makes every run produce the same texts.
QString words(QRandomGenerator& rnd, int n)
{
    QStringList w;
    for (int i = 0; i < n; ++i)
        w << QString::fromUtf8(kWords[rnd.bounded(int(std::size(kWords)))]);
    return w.join(QLatin1Char(' '));
}

// A working database in a temporary directory, filled with 50 000 products and 20 000 customers.
// The QTemporaryDir member is built before the constructor body runs, so its path already exists
// when it becomes the working directory. The directory and its database file are removed when the
// Fixture is destroyed.
struct Fixture {
    QTemporaryDir dir;
    Fixture()
    {
        platform::setWorkDir(dir.path());
        db::Schema::openWorkingDatabase(dir.path());
        auto& d = db::Database::instance();
        // Seed 42 makes the names, prices and information texts the same on every run.
        QRandomGenerator rnd(42);
        // All 70 000 inserts share one transaction, committed after the customers.
        d.begin();
        // Codes are padded to five digits: i = 7 gives "00007" and i = 50000 gives "50000". The
        // sale price is bounded(100000) / 100.0, which runs from 0.00 to 999.99 in steps of 0.01.
        for (int i = 1; i <= 50000; ++i)
            d.exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR, MEGYSEG, INFORMACIO) VALUES (?,?,?,?,?,?)"),
                   {QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                    words(rnd, 3),
                    QStringLiteral("27"),
                    rnd.bounded(100000) / 100.0,
                    QStringLiteral("Db"),
                    words(rnd, 6)});
        // Customer codes run from 00001 to 20000. All customers share one postcode and town, so
        // only the name, address and information texts vary.
        for (int i = 1; i <= 20000; ++i)
            d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, IRSZAM, VAROS, CIM, INFORMACIO) VALUES (?,?,?,?,?,?)"),
                   {QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                    words(rnd, 2),
                    QStringLiteral("1011"),
                    QStringLiteral("Budapest"),
                    words(rnd, 2),
                    words(rnd, 4)});
        d.commit();
    }
};

// A function-local static, built on the first call by whichever benchmark runs first and kept
// until the program exits. Each benchmark calls it before its timed loop, so building the 70 000
// rows is never part of any figure.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Each iteration builds a fresh dataset and search over cikktorzs and opens them. Reading record 0
// uses the result. Construction, opening and destruction are all inside the timing.
void BM_OpenProductRegister(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        db::Dataset ds(QStringLiteral("cikktorzs"));
        RegisterSearch s(RegisterDescription::products(), &ds);
        s.open();
        benchmark::DoNotOptimize(ds.recordAt(0));
    }
}
BENCHMARK(BM_OpenProductRegister)->Unit(benchmark::kMillisecond);

void BM_OpenCustomerRegister(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        db::Dataset ds(QStringLiteral("ugyfelek"));
        RegisterSearch s(RegisterDescription::customers(), &ds);
        s.open();
        benchmark::DoNotOptimize(ds.recordAt(0));
    }
}
BENCHMARK(BM_OpenCustomerRegister)->Unit(benchmark::kMillisecond);

// The product register window itself, with its grid shown.
void BM_OpenProductWindow(benchmark::State& state)
{
    // The fixture has to exist first, so that the window finds a working directory and a filled
    // database. Each iteration builds and tears down a Tadat and a window. One processEvents pass
    // lets the shown window handle its pending events before the row count is read.
    fixture();
    for (auto _ : state) {
        Tadat data;
        Tfforaktar w;
        w.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w.model()->rowCount());
    }
}
BENCHMARK(BM_OpenProductWindow)->Unit(benchmark::kMillisecond);

// One keystroke of the incremental search: a code prefix, then a name that sends the
// search to the name column, with the first keystroke's column read outside the timing.
void BM_SearchKeystroke(benchmark::State& state)
{
    fixture();
    db::Dataset ds(QStringLiteral("cikktorzs"));
    RegisterSearch s(RegisterDescription::products(), &ds);
    s.open();
    // These three calls run before the timed loop: a code digit, a clear, then a letter.
    s.typed(QLatin1Char('0'));
    s.setBetuk(QString());
    s.typed(QLatin1Char('a'));
    // Seven keys, cycled: the typed letters are cleared whenever i is a multiple of 7. Iteration 0
    // therefore types "0" on empty letters, iterations 1 to 3 extend it to "0123", iterations 4 to
    // 6 add "Kov", and iteration 7 clears and starts again.
    const QString keys = QStringLiteral("0123Kov");
    int i = 0;
    for (auto _ : state) {
        if (i % keys.size() == 0)
            s.setBetuk(QString());
        benchmark::DoNotOptimize(s.typed(keys.at(i % keys.size())));
        ++i;
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

void BM_CustomerSearchKeystroke(benchmark::State& state)
{
    fixture();
    db::Dataset ds(QStringLiteral("ugyfelek"));
    RegisterSearch s(RegisterDescription::customers(), &ds);
    s.open();
    // The order is set to 2 and one 'K' is typed before timing starts.
    s.setRendezettseg(2);
    s.typed(QLatin1Char('K'));
    // Six keys ("Kovács" counts 'á' as one QChar), so the letters are cleared every sixth
    // iteration.
    const QString keys = QStringLiteral("Kovács");
    int i = 0;
    for (auto _ : state) {
        if (i % keys.size() == 0)
            s.setBetuk(QString());
        benchmark::DoNotOptimize(s.typed(keys.at(i % keys.size())));
        ++i;
    }
}
BENCHMARK(BM_CustomerSearchKeystroke)->Unit(benchmark::kMicrosecond);

// One change of the word filter (Enter in `mszuro`), alternating texts.
void BM_WordFilterChange(benchmark::State& state)
{
    fixture();
    db::Dataset ds(QStringLiteral("cikktorzs"));
    RegisterSearch s(RegisterDescription::products(), &ds);
    s.open();
    // A first filter is already in place before timing, so every timed call replaces an existing
    // filter.
    s.setWordFilter(QStringLiteral("x"), QStringLiteral("Megnevezés"));
    // The texts rotate with period 3, so every third timed call sets the empty text.
    const QString texts[] = {QStringLiteral("alm"), QStringLiteral("csavar"), QStringLiteral("")};
    int i = 0;
    for (auto _ : state) {
        s.setWordFilter(texts[i % 3], QStringLiteral("Megnevezés"));
        ++i;
    }
}
BENCHMARK(BM_WordFilterChange)->Unit(benchmark::kMicrosecond);

void BM_WordFilterChangeInformation(benchmark::State& state)
{
    fixture();
    db::Dataset ds(QStringLiteral("ugyfelek"));
    RegisterSearch s(RegisterDescription::customers(), &ds);
    s.open();
    // The same filter benchmark on the customers' information column. The texts rotate "festék",
    // "KFT", "" in the same way.
    s.setWordFilter(QStringLiteral("x"), QStringLiteral("Információ"));
    const QString texts[] = {QStringLiteral("festék"), QStringLiteral("KFT"), QStringLiteral("")};
    int i = 0;
    for (auto _ : state) {
        s.setWordFilter(texts[i % 3], QStringLiteral("Információ"));
        ++i;
    }
}
BENCHMARK(BM_WordFilterChangeInformation)->Unit(benchmark::kMicrosecond);

// A keystroke of the product register's incremental search on the generated 50 000
// products, through the window: the key pressed in the grid, then everything the window
// does before the next key can be handled (search, cursor move, repaint). The first key
// after each opening of the window is part of the figures. Budget: p99 at most 5 ms.
void BM_ProductKeystrokeThroughWindow(benchmark::State& state)
{
    // This benchmark makes its own working directory and a generated database of default sizes,
    // apart from the fixture's database. It points the working directory and the shared database
    // at that copy.
    QTemporaryDir dir;
    platform::setWorkDir(dir.path());
    GeneratedSizes sizes;
    copyGeneratedDatabase(dir.path(), sizes);
    db::Schema::openWorkingDatabase(dir.path());
    const QStringList words = {QStringLiteral("00123"),
                               QStringLiteral("Csavar"),
                               QStringLiteral("4711"),
                               QStringLiteral("Festék p"),
                               QStringLiteral("Kábel"),
                               QStringLiteral("3"),
                               QStringLiteral("Tetőcserép"),
                               QStringLiteral("49999"),
                               QStringLiteral("Szer")};
    // Sends a key press and then a release straight to the target, carrying only text with key
    // code 0. It then processes queued events, so the search, the cursor move and the repaint are
    // finished before the caller stops its timer.
    auto press = [](QWidget* target, QChar c) {
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &up);
        QApplication::processEvents();
    };
    // keys holds every keystroke time. firstKeys holds only the first key after each window
    // opening. The words have 48 characters in all (5+6+4+8+5+1+10+5+4), so six rounds give 288
    // samples in keys and 6 in firstKeys.
    std::vector<double> keys, firstKeys;
    for (auto _ : state) {
        for (int round = 0; round < 6; ++round) {
            Tadat data;
            Tfforaktar w;
            w.show();
            QApplication::processEvents();
            QApplication::processEvents();
            bool first = true;
            for (const QString& word : words) {
                // Clearing the typed letters before each word makes every word search from empty.
                // The clear happens outside the timer.
                w.search().setBetuk(QString());
                for (QChar c : word) {
                    QElapsedTimer t;
                    t.start();
                    press(w.grid(), c);
                    const double ms = elapsedMs(t);
                    keys.push_back(ms);
                    if (first)
                        firstKeys.push_back(ms);
                    first = false;
                }
            }
        }
        // Manual time is given in seconds, so p99 in ms is divided by 1000; the time column then
        // reads as the p99 in ms.
        state.SetIterationTime(percentile(keys, 0.99) / 1000.0);
    }
    db::Database::instance().close();
    state.counters["p50_ms"] = median(keys);
    state.counters["p90_ms"] = percentile(keys, 0.9);
    state.counters["p99_ms"] = percentile(keys, 0.99);
    // The share of samples slower than 5 ms, in percent: 3 of 288 gives about 1.04.
    state.counters["over5ms_pct"] =
        100.0 * double(std::count_if(keys.begin(), keys.end(), [](double v) { return v > 5; })) / double(keys.size());
    state.counters["first_key_ms"] = median(firstKeys);
    state.counters["first_key_max_ms"] = percentile(firstKeys, 1.0);
    state.counters["target_ms"] = 5;
}
BENCHMARK(BM_ProductKeystrokeThroughWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is forced here even if another one is set. The QApplication is
    // created before the benchmarks run because they build widgets.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
