// Writing and checking the invoice data document of a 200-line invoice, against the
// schema check alone (xmllint on the same document and schema). Budget: at most 2x.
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

namespace {

QTemporaryDir* g_dir = nullptr;

QString work(const QString& rel) { return QDir(g_dir->path()).filePath(rel); }

void prepare()
{
    g_dir = new QTemporaryDir;
    platform::setWorkDir(g_dir->path());
    // The source tree, found from this file (CMake compiles it by its full path).
    const QString src = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath("..");
    QDir().mkpath(work("xml_most/2020-00001BSZ"));
    QFile::copy(src + "/templates/xml_most/invoicedata.xsd", work("xml_most/invoicedata.xsd"));
    QFile::copy(src + "/scripts/xmlchk.sh", work("xmlchk.sh"));
    db::Schema::openWorkingDatabase(g_dir->path());

    AppSettings& s = settings();
    s.adoszam = "11111111-2-41";
    s.tulajdonos = "Minta Kereskedő Kft.";
    s.irszam_varos = "6000 Kecskemét";
    s.cim = "Fő utca 1.";
    s.aktho = "AM";
    auto& db = db::Database::instance();
    db.exec("INSERT INTO ugyfelek (KOD, NEV1, NEV2, IRSZAM, VAROS, CIM, ADOSZAM) VALUES "
            "('V0001', 'Vevő & Társa Kft.', '', '1011', 'Budapest', 'Fő utca 2.', '12345678-2-41')");
    db.exec("INSERT INTO mszkifej (KOD, AVKOD, kod_hosszu, DATUM, TELJ_DAT, FIZ_HAT, FIZMOD, SZAMLFT, AFA_ERTEK) "
            "VALUES ('2020-00001', 'V0001', 'MK/2020-00001', '2020-07-01', '2020-07-01', '2020-07-09', 'Átutalás', 0, 0)");
    const char* units[] = {"Darab", "Kilogramm", "Óra", "Saját", "Doboz"};
    const int rates[] = {27, 18, 5, 0};
    db::Transaction t;
    for (int i = 0; i < 200; ++i)
        db.exec("INSERT INTO mktet (KOD, NEV, KESZLET, MEGYSEG, EGYSEGAR, AFA) VALUES (?, ?, ?, ?, ?, ?)",
                {"2020-00001", QString("Termék <%1> & társai").arg(i), 1 + i % 7, units[i % 5], 99.5 + i, rates[i % 4]});
    t.commit();
}

const QString& docPath()
{
    static const QString p = work("xml_most/2020-00001BSZ/szamla.xml");
    return p;
}

void BM_WriteAndCheckDocument(benchmark::State& state)
{
    for (auto _ : state) {
        const SzamlaXml::Result r = SzamlaXml::build("2020-00001", "BSZ");
        QFile f(docPath());
        f.open(QIODevice::WriteOnly);
        f.write(r.document);
        f.close();
        const QString verdict = XmlCheck::ValidXML(docPath(), work("xml_most/invoicedata.xsd"));
        if (verdict != "OK")
            state.SkipWithError("document does not validate");
    }
}
BENCHMARK(BM_WriteAndCheckDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_XmllintAlone(benchmark::State& state)
{
    {
        QFile f(docPath());
        f.open(QIODevice::WriteOnly);
        f.write(SzamlaXml::build("2020-00001", "BSZ").document);
    }
    for (auto _ : state) {
        QProcess p;
        p.start("xmllint", {"--noout", "--nonet", "--schema", work("xml_most/invoicedata.xsd"), docPath()});
        p.waitForFinished(30000);
        if (p.exitCode() != 0)
            state.SkipWithError("xmllint rejected the document");
    }
}
BENCHMARK(BM_XmllintAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    db::Database::instance().close();
    delete g_dir;
    return 0;
}
// The two parts of the first benchmark on their own, to see where the time goes.
namespace {
void BM_BuildOnly(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SzamlaXml::build("2020-00001", "BSZ"));
}
BENCHMARK(BM_BuildOnly)->Unit(benchmark::kMillisecond);
void BM_ScriptOnly(benchmark::State& state)
{
    for (auto _ : state)
        XmlCheck::ValidXML(docPath(), work("xml_most/invoicedata.xsd"));
}
BENCHMARK(BM_ScriptOnly)->Unit(benchmark::kMillisecond);
} // namespace
