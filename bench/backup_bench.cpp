// Quick backup and restore of a working directory holding the 100 000-invoice database,
// through the program's own commands with its busy window, against `tar -cJf` of the same
// files at the compression options of "mentes.sh". Each operation runs in a process of its
// own (the real start, then the command); a thread of it samples the resident memory of the
// program and of every process below it. Budget: the quick backup at most 20 s and at most
// 2x the plain tar; peak memory of the program and its children at most 300 MB.
#include "support/DataGenerator.h"
#include "support/Figures.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/Dialogs.h"
#include "core/platform/WorkDir.h"
#include "core/ui/BackupCommands.h"
#include "core/ui/Tdolgozom.h"
#include "core/ui/Tfvisszatoltes.h"
#include "app/Startup.h"
#include "app/Tfomenu.h"
#include "support/ChildMain.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kScript = QStringLiteral(VARNOLT_SOURCE_DIR "/scripts/mentes.sh");

// The working directory of the runs, made once: the generated database and the script.
QString workDir()
{
    static QTemporaryDir dir;
    static bool ready = false;
    if (!ready) {
        GeneratedSizes sizes;
        sizes.invoices = benchInvoiceCount();
        copyGeneratedDatabase(dir.path(), sizes);
        QFile::copy(kScript, QDir(dir.path()).filePath(QStringLiteral("mentes.sh")));
        ready = true;
    }
    return dir.path();
}

// The xz options "mentes.sh" gives tar (its line `xz_opt='...'`), empty for xz's defaults.
QString scriptXzOptions()
{
    QFile f(kScript);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression rx(QStringLiteral("^\\s*xz_opt='([^']*)'"), QRegularExpression::MultilineOption);
    return rx.match(QString::fromUtf8(f.readAll())).captured(1);
}

// Resident memory of a process and everything below it, in kB.
qint64 treeRssKb(const QByteArray& pid)
{
    qint64 kb = 0;
    QFile status("/proc/" + pid + "/status");
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                kb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    for (const QString& task : QDir(QString::fromLatin1("/proc/" + pid + "/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QString::fromLatin1("/proc/" + pid + "/task/") + task + QStringLiteral("/children"));
        if (children.open(QIODevice::ReadOnly))
            for (const QByteArray& child : children.readAll().split(' '))
                if (!child.trimmed().isEmpty())
                    kb += treeRssKb(child.trimmed());
    }
    return kb;
}

// Samples the memory of this process and its children every 10 ms while it lives.
class MemorySampler {
public:
    MemorySampler()
        : thread_([this] {
              const QByteArray self = QByteArray::number(qint64(getpid()));
              while (!stop_) {
                  peakKb_ = std::max<qint64>(peakKb_, treeRssKb(self));
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~MemorySampler() { stop(); }
    double stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return double(peakKb_) / 1024.0;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<qint64> peakKb_{0};
    std::thread thread_;
};

struct Run {
    double seconds = -1;
    double peakMb = 0;
    int paints = 0;         // repaints of the busy window while the command ran
    int progressValues = 0; // different positions its bar showed
};

Run runChild(const char* what)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(what), workDir()});
    if (!child.waitForFinished(30 * 60 * 1000) || child.exitCode() != 0)
        return {};
    const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
    return {f.value(0).toDouble(), f.value(1).toDouble(), f.value(2).toInt(), f.value(3).toInt()};
}

// `tar -cJf` of what the quick backup archives (the database as VACUUM INTO copies it, and the
// exchange folder), with the script's xz options.
double plainTarSeconds()
{
    QTemporaryDir out;
    const QString snapshot = out.filePath(db::Schema::fileName());
    sqlite3* h = nullptr;
    sqlite3_stmt* st = nullptr;
    const QByteArray target = snapshot.toUtf8();
    const bool copied =
        sqlite3_open_v2(
            QFile::encodeName(QDir(workDir()).filePath(db::Schema::fileName())).constData(), &h, SQLITE_OPEN_READONLY, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(h, "VACUUM INTO ?1", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_bind_text(st, 1, target.constData(), int(target.size()), SQLITE_STATIC) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    sqlite3_close(h);
    if (!copied)
        return -1;
    QProcess tar;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XZ_OPT"), scriptXzOptions());
    tar.setProcessEnvironment(env);
    QStringList args{QStringLiteral("-cJf"),
                     out.filePath(QStringLiteral("plain.tar.xz")),
                     QStringLiteral("-C"),
                     out.path(),
                     db::Schema::fileName()};
    if (QFileInfo::exists(QDir(workDir()).filePath(QStringLiteral("xml_most"))))
        args << QStringLiteral("-C") << workDir() << QStringLiteral("xml_most");
    QElapsedTimer t;
    t.start();
    tar.start(QStringLiteral("tar"), args);
    if (!tar.waitForFinished(30 * 60 * 1000) || tar.exitCode() != 0)
        return -1;
    return elapsedMs(t) / 1000.0;
}

void report(benchmark::State& state, const Run& r, double tarSeconds)
{
    state.counters["seconds"] = r.seconds;
    state.counters["target_s"] = 20;
    if (tarSeconds > 0) {
        state.counters["tar_cJf_s"] = tarSeconds;
        state.counters["ratio"] = r.seconds / tarSeconds;
        state.counters["target_ratio"] = 2;
    }
    state.counters["peak_MB"] = r.peakMb;
    state.counters["target_MB"] = 300;
    state.counters["busy_paints"] = r.paints;
    state.counters["bar_positions"] = r.progressValues;
}

void BM_QuickBackupAgainstTar(benchmark::State& state)
{
    Run r;
    double tarSeconds = 0;
    for (auto _ : state) {
        tarSeconds = plainTarSeconds();
        r = runChild("backup");
        if (r.seconds < 0 || tarSeconds < 0) {
            state.SkipWithError("the child or tar failed");
            break;
        }
        state.SetIterationTime(r.seconds);
    }
    report(state, r, tarSeconds);
    std::fprintf(stderr, "xz options of mentes.sh: \"%s\"\n", qPrintable(scriptXzOptions()));
}
BENCHMARK(BM_QuickBackupAgainstTar)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Restores the archive of the quick backup above: the check, the backup of the data of now,
// and the script putting the archive's data in place.
void BM_RestoreOfTheQuickBackup(benchmark::State& state)
{
    Run r;
    for (auto _ : state) {
        r = runChild("restore");
        if (r.seconds < 0) {
            state.SkipWithError("the child failed");
            break;
        }
        state.SetIterationTime(r.seconds);
    }
    report(state, r, 0);
}
BENCHMARK(BM_RestoreOfTheQuickBackup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Counts the busy window's repaints and the positions of its bar.
class BusyWatch : public QObject {
public:
    explicit BusyWatch(Tdolgozom* w)
    {
        w->installEventFilter(this);
        connect(w->hol_tartok(), &QProgressBar::valueChanged, this, [this](int v) { values.insert(v); });
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(o, e);
    }
    int paints = 0;
    QSet<int> values;
};

int child(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::RecordingDialogs dialogs;
    platform::setDialogs(&dialogs);
    const QString dir = QString::fromLocal8Bit(argv[3]);
    platform::setWorkDir(dir);
    QDir::setCurrent(dir);
    auto started = startVarnolt();
    if (!started)
        return 1;
    QApplication::processEvents();
    BusyWatch watch(dolgozom);
    QElapsedTimer t;
    MemorySampler memory;
    bool ok = false;
    if (qstrcmp(argv[2], "backup") == 0) {
        t.start();
        backup_commands::quickBackup(started->mainWindow.get());
        ok = dialogs.shown.size() == 1 && dialogs.shown.at(0).startsWith(QStringLiteral("Az automatikus adatmentés elkészült."));
    } else {
        const QStringList archives =
            QDir(dir + QStringLiteral("/mentes")).entryList({QStringLiteral("backup-A*_fpsz41x.tar.xz")});
        if (archives.isEmpty())
            return 1;
        const QString archive = dir + QStringLiteral("/mentes/") + archives.first();
        Tfvisszatoltes::chooser() = [archive](QWidget*, const QString&) { return archive; };
        Tfvisszatoltes::restarter() = [] {};
        Tfvisszatoltes w(started->mainWindow.get());
        t.start();
        w.BitBtn1Click();
        w.bt_mentesClick();
        ok = w.restored();
    }
    const double seconds = elapsedMs(t) / 1000.0;
    const double peak = memory.stop();
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(dialogs.shown.join(QLatin1Char('|'))));
        return 1;
    }
    std::printf("%.2f %.1f %d %d\n", seconds, peak, watch.paints, int(watch.values.size()));
    std::fflush(stdout);
    started.reset();
    db::Database::instance().close();
    return 0;
}

} // namespace

int main(int argc, char** argv) { return childOrBenchmarks(argc, argv, 2, child); }
