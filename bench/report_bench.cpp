// Rendering a 2 000-row product list to PDF: the layout shipped in templates/ over rows
// held in memory, prepared (pages and texts) and painted into a PDF file.
#include "core/registers/RegisterListReports.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include "core/report/Report.h"
#include <QFile>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Rows held in memory. KOD starts at i + 2 and is padded to five digits, so 2 000 rows run from
// "00002" to "02001". ELADAR grows by 13.7 per row, and the gross price is ELADAR × 1.27, matching
// the 27 in AFA. For i = 1999, ELADAR is 1000 + 27386.3 = 28386.3.
QList<QVariantMap> products(int count)
{
    QList<QVariantMap> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows << QVariantMap{{"KOD", QStringLiteral("%1").arg(i + 2, 5, 10, QChar(u'0'))},
                            {"NEV", QStringLiteral("Árvíztűrő termék %1 szolgáltatással").arg(i)},
                            {"MEGYSEG", QStringLiteral("Db")},
                            {"AFA", QStringLiteral("27")},
                            {"ELADAR", 1000.0 + i * 13.7},
                            {"brutto_egysegar1", (1000.0 + i * 13.7) * 1.27}};
    return rows;
}

// Loads the layout, sets the footer object's text and binds rows as the cikktorzs source. The
// report keeps a pointer to rows, so rows must outlive it; both callers declare rows before the
// report.
report::Report productList(report::MapRowSource& rows)
{
    report::Report r;
    r.load(QStringLiteral(VARNOLT_SOURCE_DIR "/templates/raklistakod.lrf"));
    r.findObject(QStringLiteral("lablec_sor"))->setText(QStringLiteral("Lábléc"));
    r.setSource(QStringLiteral("cikktorzs"), &rows);
    return r;
}

// Only prepare() is timed; the layout is loaded and the rows are built before the loop.
void BM_PrepareList2000(benchmark::State& state)
{
    report::MapRowSource rows(products(2000));
    const report::Report r = productList(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.prepare());
}
BENCHMARK(BM_PrepareList2000)->Unit(benchmark::kMillisecond);

// Each iteration prepares the report again and writes the same file name, replacing the previous
// PDF. The page count reported is the one from the last iteration.
void BM_RenderList2000ToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    report::MapRowSource rows(products(2000));
    const report::Report r = productList(rows);
    int pages = 0;
    for (auto _ : state) {
        const auto prepared = r.prepare();
        pages = prepared->pageCount();
        if (!report::renderToPdf(*prepared, dir.filePath(QStringLiteral("lista.pdf"))))
            state.SkipWithError("PDF not written");
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_RenderList2000ToPdf)->Unit(benchmark::kMillisecond);

// The product register's own path: 2 000 products read from the database through the
// register's dataset and the layout file of the working directory.
void BM_ProductListFromDatabase2000ToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    platform::setWorkDir(dir.path());
    db::Schema::openWorkingDatabase(dir.path());
    // The layout is copied into the working directory because this path reads it from there, not
    // from templates/.
    QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/templates/raklistakod.lrf"), dir.filePath(QStringLiteral("raklistakod.lrf")));
    {
        // The 2 000 inserts share one transaction. They take the same codes, names and prices as
        // the in-memory rows but no gross price.
        db::Transaction t;
        for (const QVariantMap& p : products(2000))
            db::Database::instance().exec(
                QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR, MEGYSEG) VALUES (?, ?, ?, ?, ?)"),
                {p["KOD"], p["NEV"], p["AFA"], p["ELADAR"], p["MEGYSEG"]});
        t.commit();
    }
    for (auto _ : state) {
        db::Dataset ds(QStringLiteral("cikktorzs"));
        // The rows are ordered by code and read through a new dataset each iteration, so the
        // database read is inside the timing.
        ds.setOrder({QStringLiteral("KOD")});
        ds.open();
        const auto prepared = registerlists::prepareProductList(ds);
        if (!report::renderToPdf(*prepared, dir.filePath(QStringLiteral("lista.pdf"))))
            state.SkipWithError("PDF not written");
    }
    db::Database::instance().close();
}
BENCHMARK(BM_ProductListFromDatabase2000ToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The platform is set to offscreen only when none is given. A QGuiApplication is enough here
    // because no widgets are created.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
