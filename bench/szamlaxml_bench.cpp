// Writing and checking the invoice data document of a 200-line invoice, against the schema
// check alone (xmllint on the same document and schema), on an empty database and on
// generated ones of 100 000 and 300 000 invoices. The two take turns; the figures are
// medians. Budget: at most 1.3 times xmllint alone at any size.
#include "support/DataGenerator.h"
#include "support/Figures.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include "reporting/SzamlaXml.h"
#include "reporting/XmlCheck.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

const QString kKod = QStringLiteral("2099-00001");

QString work(const QString& rel) { return platform::workPath(rel); }
QString docPath() { return work(QStringLiteral("xml_most/2099-00001BSZ/szamla.xml")); }
QString schemaPath() { return work(QStringLiteral("xml_most/invoicedata.xsd")); }

// A working directory with the schema, the check script and one 200-line invoice whose
// header comes after every generated one.
std::unique_ptr<QTemporaryDir> prepare(int invoices)
{
    auto dir = std::make_unique<QTemporaryDir>();
    platform::setWorkDir(dir->path());
    const QString src = QStringLiteral(VARNOLT_SOURCE_DIR);
    QDir().mkpath(work(QStringLiteral("xml_most/2099-00001BSZ")));
    QFile::copy(src + QStringLiteral("/templates/xml_most/invoicedata.xsd"), schemaPath());
    QFile::copy(src + QStringLiteral("/scripts/xmlchk.sh"), work(QStringLiteral("xmlchk.sh")));
    if (invoices > 0) {
        GeneratedSizes sizes;
        sizes.invoices = invoices;
        copyGeneratedDatabase(dir->path(), sizes);
    }
    db::Schema::openWorkingDatabase(dir->path());
    auto& db = db::Database::instance();
    db::Transaction t;
    db.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1, NEV2, IRSZAM, VAROS, CIM, ADOSZAM) VALUES "
                           "('V0001', 'Vevő & Társa Kft.', '', '1011', 'Budapest', 'Fő utca 2.', '12345678-2-41')"));
    db.exec(QStringLiteral("INSERT INTO mszkifej (KOD, AVKOD, kod_hosszu, DATUM, TELJ_DAT, FIZ_HAT, FIZMOD, SZAMLFT, AFA_ERTEK) "
                           "VALUES (?, 'V0001', 'MK/2099-00001', '2020-07-01', '2020-07-01', '2020-07-09', 'Átutalás', 0, 0)"),
            {kKod});
    const char* units[] = {"Darab", "Kilogramm", "Óra", "Saját", "Doboz"};
    const int rates[] = {27, 18, 5, 0};
    for (int i = 0; i < 200; ++i)
        db.exec(QStringLiteral("INSERT INTO mktet (KOD, NEV, KESZLET, MEGYSEG, EGYSEGAR, AFA) VALUES (?, ?, ?, ?, ?, ?)"),
                {kKod,
                 QStringLiteral("Termék <%1> & társai").arg(i),
                 1 + i % 7,
                 QString::fromUtf8(units[i % 5]),
                 99.5 + i,
                 rates[i % 4]});
    t.commit();
    db.close();
    return dir;
}

// The program's steps, each timed: the document built, written where the check reads it, and
// checked by the script.
struct Steps {
    std::vector<double> build, write, check;
};

bool writeAndCheck(Steps* steps = nullptr)
{
    QElapsedTimer t;
    t.start();
    const SzamlaXml::Result r = SzamlaXml::build(kKod, QStringLiteral("BSZ"));
    const double built = elapsedMs(t);
    t.restart();
    // Written as the program writes it for the check.
    QString error;
    if (!XmlCheck::writeDocument(docPath(), r.document, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(docPath()), qPrintable(error));
        return false;
    }
    const double written = elapsedMs(t);
    t.restart();
    const QString verdict = XmlCheck::ValidXML(docPath(), schemaPath());
    if (steps) {
        steps->build.push_back(built);
        steps->write.push_back(written);
        steps->check.push_back(elapsedMs(t));
    }
    if (verdict != QStringLiteral("OK"))
        std::fprintf(stderr, "%s\n", qPrintable(verdict));
    return verdict == QStringLiteral("OK");
}

bool xmllintAlone()
{
    QProcess p;
    p.start(QStringLiteral("xmllint"),
            {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"), schemaPath(), docPath()});
    const bool ok = p.waitForFinished(30000) && p.exitCode() == 0;
    if (!ok)
        std::fprintf(stderr, "xmllint alone: %s\n", p.readAllStandardError().constData());
    return ok;
}

void BM_DocumentAgainstXmllint(benchmark::State& state)
{
    const int invoices = int(state.range(0));
    auto dir = prepare(invoices);
    AppSettings& s = settings();
    s.adoszam = QStringLiteral("11111111-2-41");
    s.tulajdonos = QStringLiteral("Minta Kereskedő Kft.");
    s.irszam_varos = QStringLiteral("6000 Kecskemét");
    s.cim = QStringLiteral("Fő utca 1.");
    s.aktho = QStringLiteral("AM");
    db::Database::instance().open(work(db::Schema::fileName()));
    std::vector<double> program, alone;
    Steps steps;
    for (auto _ : state) {
        if (!writeAndCheck() || !xmllintAlone()) {
            state.SkipWithError("the document does not validate");
            break;
        }
        for (int i = 0; i < 15; ++i) {
            QElapsedTimer t;
            t.start();
            writeAndCheck(&steps);
            program.push_back(elapsedMs(t));
            t.restart();
            xmllintAlone();
            alone.push_back(elapsedMs(t));
        }
        state.SetIterationTime(median(program) / 1000.0);
    }
    db::Database::instance().close();
    state.counters["program_ms"] = median(program);
    state.counters["xmllint_ms"] = median(alone);
    state.counters["ratio"] = median(program) / median(alone);
    state.counters["target_ratio"] = 1.3;
    // Where the time goes. The check runs xmllint through `sh xmlchk.sh` and reads its report:
    // check_ms / xmllint_ms is the ratio the program would reach if building and writing the
    // document cost nothing.
    state.counters["build_ms"] = median(steps.build);
    state.counters["write_ms"] = median(steps.write);
    state.counters["check_ms"] = median(steps.check);
    state.counters["check_ratio"] = median(steps.check) / median(alone);
}
BENCHMARK(BM_DocumentAgainstXmllint)
    ->Arg(0)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The document alone, to see the program's share.
void BM_BuildOnly(benchmark::State& state)
{
    const int invoices = int(state.range(0));
    auto dir = prepare(invoices);
    db::Database::instance().open(work(db::Schema::fileName()));
    for (auto _ : state)
        benchmark::DoNotOptimize(SzamlaXml::build(kKod, QStringLiteral("BSZ")));
    db::Database::instance().close();
}
BENCHMARK(BM_BuildOnly)->Arg(0)->Arg(300000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
