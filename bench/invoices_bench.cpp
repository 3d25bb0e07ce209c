// Opening the forint and the foreign-currency invoice register on 100 000 invoices each,
// and saving one invoice of 200 items.
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/ItemWorkFile.h"
#include "invoicing/InvoiceKind.h"
#include "invoicing/ui/Teladasok_deviza.h"
#include "support/DataGenerator.h"
#include "support/Figures.h"
#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Counts per invoice kind: 100 000 headers and, at 3 items each, 300 000 item rows, so the shared
// database holds 200 000 invoices and 600 000 items.
constexpr int kInvoices = 100000;
constexpr int kItemsPerInvoice = 3;

// Headers and items of one kind written straight through one prepared statement each,
// in one transaction. Foreign-currency invoices are in EUR and date their items as text.
void generate(const InvoiceKind& kind)
{
    // Everything goes in one transaction, begun here and committed only after the last item, so
    // the rows are not committed one by one.
    auto& database = db::Database::instance();
    database.begin();
    QSqlQuery h(database.handle());
    // The table name is filled in from the kind, so one statement text serves both the forint and
    // the foreign-currency headers.
    h.prepare(QStringLiteral("INSERT INTO %1 (KOD, kod_hosszu, AVKOD, AVNEV1, FIZMOD, DATUM, TELJ_DAT, FIZ_HAT, "
                             "SZAMLFT, AFA_ERTEK, MINDOSSZESEN, ALAP27, LEZARVA, DEVIZAKOD, ARFOLYAM) "
                             "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                  .arg(kind.headerTable));
    QSqlQuery t(database.handle());
    t.prepare(QStringLiteral("INSERT INTO %1 (KOD, CIKKSZAM, NEV, KESZLET, EGYSEGAR, AFA, MEGYSEG, DATUM) "
                             "VALUES (?,?,?,?,?,?,?,?)")
                  .arg(kind.itemTable));
    for (int i = 1; i <= kInvoices; ++i) {
        // Numbers wrap below 100 000: i = 1 gives "2026-00002", i = 99998 gives "2026-99999", i =
        // 99999 gives "2026-00001".
        const QString kod = QStringLiteral("2026-%1").arg(i % 99999 + 1, 5, 10, QLatin1Char('0'));
        // The date moves one day every 300 invoices: i = 299 is 2026-01-01, i = 300 is 2026-01-02,
        // and i = 100 000 lands 333 days on, still in 2026.
        const QDate day = QDate(2026, 1, 1).addDays(i / 300);
        const QString datum = day.toString(Qt::ISODate);
        // Positional bindings: the order of these fifteen calls must match the column list of the
        // INSERT above.
        h.addBindValue(kod);
        h.addBindValue(kod + QLatin1Char('/') + kind.code);
        h.addBindValue(QStringLiteral("V%1").arg(i % 500, 4, 10, QLatin1Char('0')));
        h.addBindValue(QStringLiteral("Vevő %1 Kft.").arg(i % 500));
        h.addBindValue(QStringLiteral("Átutalás"));
        h.addBindValue(datum);
        h.addBindValue(datum);
        h.addBindValue(datum);
        h.addBindValue(3000.0);
        h.addBindValue(810.0);
        h.addBindValue(3810.0);
        h.addBindValue(3000.0);
        h.addBindValue(QStringLiteral("L"));
        h.addBindValue(kind.foreignCurrency ? QStringLiteral("EUR") : QStringLiteral("HUF"));
        // The rate pairs with the currency: 356.72 for EUR and 1.0 for HUF.
        h.addBindValue(kind.foreignCurrency ? 356.72 : 1.0);
        h.exec();
        for (int k = 0; k < kItemsPerInvoice; ++k) {
            t.addBindValue(kod);
            t.addBindValue(QStringLiteral("C%1").arg(k));
            t.addBindValue(QStringLiteral("Termék %1").arg(k));
            t.addBindValue(1.0);
            t.addBindValue(1000.0);
            t.addBindValue(27.0);
            t.addBindValue(QStringLiteral("db"));
            // Kinds that keep item dates as text get "2026.01.02" here instead of the header's
            // "2026-01-02".
            t.addBindValue(kind.itemDateAsText ? day.toString(QStringLiteral("yyyy.MM.dd")) : datum);
            t.exec();
        }
    }
    database.commit();
}

// Builds the database of both kinds in a temporary directory. The working directory is set before
// the database is opened there.
struct Env {
    QTemporaryDir dir;
    Env()
    {
        platform::setWorkDir(dir.path());
        db::Schema::openWorkingDatabase(dir.path());
        generate(InvoiceKind::forint());
        generate(InvoiceKind::foreign());
        settings().aktev = QStringLiteral("2027");
    }
};

// A function-local static, so generation runs once, on the first call, and the first three
// benchmarks share the result. They call it before their timed loops.
Env& env()
{
    static Env e;
    return e;
}

void BM_OpenRegisterDataSets(benchmark::State& state)
{
    env();
    for (auto _ : state) {
        // A fresh register each iteration, so each open is measured from nothing. The record count
        // is read so the opened data is used.
        InvoiceRegister reg;
        reg.open();
        benchmark::DoNotOptimize(reg.Table2->recordCount());
    }
}
BENCHMARK(BM_OpenRegisterDataSets)->Unit(benchmark::kMillisecond);

// The foreign-currency register (ordered by number) opened until painted, taking turns
// with the forint register on the same database of 100 000 invoices of each kind. Budget:
// at most twice the forint register's time (medians).
void BM_ForeignRegisterOpen(benchmark::State& state)
{
    env();
    std::vector<double> samples[2];
    // Takes ownership of the window and deletes it inside the timed span. The two event passes let
    // the show and the first paint be handled. Samples with keep false are dropped.
    const auto open = [](auto* window, std::vector<double>& out, bool keep) {
        QElapsedTimer t;
        t.start();
        window->show();
        QApplication::processEvents();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window->Table1()->recordCount());
        delete window;
        if (keep)
            out.push_back(elapsedMs(t));
    };
    for (auto _ : state) {
        // Eight alternating rounds. The first round only warms up, which leaves seven samples per
        // register for the medians.
        for (int round = 0; round < 8; ++round) {
            open(new Teladasok, samples[0], round > 0);
            open(new Teladasok_deviza, samples[1], round > 0);
        }
        // The reported time is the foreign-currency median in seconds.
        state.SetIterationTime(median(samples[1]) / 1000.0);
    }
    state.counters["ms_forint"] = median(samples[0]);
    state.counters["ms_foreign"] = median(samples[1]);
    state.counters["ratio"] = median(samples[1]) / median(samples[0]);
    state.counters["target_ratio"] = 2;
}
BENCHMARK(BM_ForeignRegisterOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_SaveInvoiceOf200Items(benchmark::State& state)
{
    env();
    Tadat data;
    InvoiceRegister reg;
    reg.open();
    // 200 rows with prices 100 to 299 (row i costs 100 + i), 27 % VAT and quantity 1.
    QVector<WorkItem> rows(200);
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].CIKKSZAM = QStringLiteral("C%1").arg(i);
        rows[i].NEV = QStringLiteral("Tétel %1").arg(i);
        rows[i].KESZLET = 1;
        rows[i].EGYSEGAR = 100 + i;
        rows[i].AFA = 27;
    }
    int serial = 0;
    for (auto _ : state) {
        // Setting up the new invoice and writing the item work file are untimed. Only finishEdit
        // is measured.
        state.PauseTiming();
        // The year changes every 99 999 saves: serial 0 to 99 998 gives "2100" and 99 999 gives
        // "2101". Over 30 iterations it stays "2100".
        settings().aktev = QString::number(2100 + serial++ / 99999);
        if (!reg.beginNew())
            state.SkipWithError("no number");
        reg.Table1->setValue(QStringLiteral("AVKOD"), QStringLiteral("V0001"));
        ItemWorkFile::write(rows);
        state.ResumeTiming();
        if (!reg.finishEdit())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveInvoiceOf200Items)->Unit(benchmark::kMillisecond)->Iterations(30);

// The forint invoice register window opened until painted, on generated databases of
// 10 000, 100 000 and 300 000 invoices. The sizes take turns (a few openings each per
// round), and the figures are medians. Budget: at most 50 ms at 300 000 and at most 1.2
// times the time at 10 000.
void BM_ForintRegisterOpen(benchmark::State& state)
{
    // Each size gets its own generated database directory, made before timing starts.
    const int counts[] = {10000, 100000, 300000};
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    for (int n : counts) {
        dirs.push_back(std::make_unique<QTemporaryDir>());
        GeneratedSizes sizes;
        sizes.invoices = n;
        copyGeneratedDatabase(dirs.back()->path(), sizes);
    }
    std::vector<double> samples[3];
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            for (int k = 0; k < 3; ++k) {
                // The open database is closed before switching, so the next openWorkingDatabase
                // uses the new directory's file.
                db::Database::instance().close();
                platform::setWorkDir(dirs[k]->path());
                db::Schema::openWorkingDatabase(dirs[k]->path());
                settings().aktev = QStringLiteral("2026");
                // Four openings per size per round. The first is discarded, which leaves 3 × 5 =
                // 15 samples per size.
                for (int rep = 0; rep < 4; ++rep) {
                    QElapsedTimer t;
                    t.start();
                    {
                        // The block scope puts the window's destruction inside the timed span.
                        Teladasok w;
                        w.show();
                        QApplication::processEvents();
                        QApplication::processEvents();
                        benchmark::DoNotOptimize(w.Table1()->recordCount());
                        if (rep > 0) // the first opening after switching files warms the cache
                            samples[k].push_back(elapsedMs(t));
                    }
                }
            }
        }
        // The reported time is the 300 000-invoice median in seconds.
        state.SetIterationTime(median(samples[2]) / 1000.0);
    }
    db::Database::instance().close();
    state.counters["ms_10k"] = median(samples[0]);
    state.counters["ms_100k"] = median(samples[1]);
    state.counters["ms_300k"] = median(samples[2]);
    // Growth is measured against the 10 000-invoice median. For example, 12 ms at 10k and 14 ms at
    // 300k gives about 1.17, under the 1.2 target.
    state.counters["growth_100k"] = median(samples[1]) / median(samples[0]);
    state.counters["growth_300k"] = median(samples[2]) / median(samples[0]);
    state.counters["target_growth"] = 1.2;
    state.counters["target_ms_300k"] = 50;
}
BENCHMARK(BM_ForintRegisterOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, so the windows can be shown and painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
