#include "core/platform/ChildProcess.h"
#include "core/platform/WorkDir.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using platform::ChildProcess;

namespace {

class ChildProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        previous_ = platform::workDir();
        platform::setWorkDir(dir_.path());
    }
    void TearDown() override { platform::setWorkDir(previous_); }

    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    void script(const QString& name, const QByteArray& body)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(body);
    }
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Waits until the file exists with a full line in it.
    bool waitForLine(const QString& name, int ms = 10000) const
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (read(name).endsWith('\n'))
                return true;
            QThread::msleep(10);
        }
        return false;
    }
    // True once the process is gone from the process table (neither running nor left as a zombie).
    static bool vanishes(qint64 pid, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (!QFile::exists(QStringLiteral("/proc/%1").arg(pid)))
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    // Neither gone nor a zombie.
    static bool running(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray s = stat.readAll();
        return s.mid(s.lastIndexOf(')') + 2, 1) != "Z";
    }

    QTemporaryDir dir_;
    QString previous_;
};

TEST_F(ChildProcessTest, ArgumentsArriveUnchangedAndOutputGoesToTheNamedFile)
{
    // Every value one argument, nothing in it read by a shell; stdin is empty; the child works
    // in the working directory; the named file is written over.
    script(QStringLiteral("args.sh"),
           "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
           "cat\n"
           "printf 'dir=%s\\n' \"$(pwd -P)\"\n"
           "echo 'to stderr' >&2\n");
    QFile old(path(QStringLiteral("out.txt")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(4096, 'x'));
    old.close();
    const QStringList args{QStringLiteral("a b"),
                           QStringLiteral("$(touch pwned) `id`;|&"),
                           QStringLiteral("'\"*"),
                           QStringLiteral("Árvíztűrő őû"),
                           QString(),
                           QStringLiteral("-n")};
    const auto r = ChildProcess::run(QStringLiteral("args.sh"), args, QStringLiteral("out.txt"), 10000);
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    const QString expected = QStringLiteral("[a b]\n[$(touch pwned) `id`;|&]\n['\"*]\n[Árvíztűrő őû]\n[]\n[-n]\ndir=%1\n")
                                 .arg(QDir(dir_.path()).canonicalPath());
    EXPECT_EQ(QString::fromUtf8(read(QStringLiteral("out.txt"))), expected);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("pwned"))));
}

TEST_F(ChildProcessTest, WaitedChildReportsItsExitCodeAndAMissingScriptFails)
{
    struct Case {
        const char* body;
        int exitCode;
    };
    const Case cases[] = {
        {"exit 0\n", 0}, {"exit 3\n", 3}, {"exit 255\n", 255}, {"kill -9 $$\n", -1}, // ended by a signal: no exit code
    };
    for (const Case& c : cases) {
        script(QStringLiteral("code.sh"), c.body);
        const auto r = ChildProcess::run(QStringLiteral("code.sh"), {}, {}, 10000);
        EXPECT_TRUE(r.started) << c.body;
        EXPECT_TRUE(r.finished) << c.body;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.body;
    }
    // `sh` starts but finds no script: a failure the caller sees in the exit code.
    const auto missing = ChildProcess::run(QStringLiteral("nincs_ilyen.sh"), {}, QStringLiteral("out.txt"), 10000);
    EXPECT_TRUE(missing.started);
    EXPECT_TRUE(missing.finished);
    EXPECT_NE(missing.exitCode, 0);
}

TEST_F(ChildProcessTest, ChildStillRunningAtTheTimeOutIsKilledAndReaped)
{
    script(QStringLiteral("slow.sh"), "sleep 100 &\necho $! > started.txt\necho $$ > pid.txt\nwhile :; do sleep 1; done\n");
    QElapsedTimer t;
    t.start();
    const auto r = ChildProcess::run(QStringLiteral("slow.sh"), {}, {}, 300);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_LT(t.elapsed(), 5000) << "the time-out must end the wait";
    ASSERT_TRUE(waitForLine(QStringLiteral("pid.txt")));
    const qint64 pid = read(QStringLiteral("pid.txt")).trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(vanishes(pid)) << "the killed child must not be left running or as a zombie";
    // What the script started goes with it (left to whoever reaps orphans here).
    const qint64 started = read(QStringLiteral("started.txt")).trimmed().toLongLong();
    ASSERT_GT(started, 0);
    QElapsedTimer gone;
    gone.start();
    while (running(started) && gone.elapsed() < 10000)
        QThread::msleep(10);
    EXPECT_FALSE(running(started)) << "a program the timed-out script started is still running";
}

TEST_F(ChildProcessTest, NothingStartsWithoutAShellAWorkingDirectoryOrAnOutputFile)
{
    script(QStringLiteral("ok.sh"), "echo started > started.txt\n");
    // No executable `sh` on the search path: only a file of that name that cannot be run.
    QTemporaryDir bin;
    QFile fake(QDir(bin.path()).filePath(QStringLiteral("sh")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/true\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    const auto noShell = ChildProcess::run(QStringLiteral("ok.sh"), {}, {}, 10000);
    const bool noShellDetached = ChildProcess::startDetached(QStringLiteral("ok.sh"), {});
    qputenv("PATH", oldPath);
    EXPECT_FALSE(noShell.started);
    EXPECT_FALSE(noShell.finished);
    EXPECT_FALSE(noShellDetached);

    // The output file cannot be opened (a folder has its name).
    QDir(dir_.path()).mkdir(QStringLiteral("folder"));
    EXPECT_FALSE(ChildProcess::run(QStringLiteral("ok.sh"), {}, QStringLiteral("folder"), 10000).started);
    EXPECT_FALSE(ChildProcess::startDetached(QStringLiteral("ok.sh"), {}, QStringLiteral("folder")));

    // The working directory is gone.
    platform::setWorkDir(path(QStringLiteral("gone")));
    EXPECT_FALSE(ChildProcess::run(QStringLiteral("ok.sh"), {}, {}, 10000).started);
    EXPECT_FALSE(ChildProcess::startDetached(QStringLiteral("ok.sh"), {}));
    platform::setWorkDir(dir_.path());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("started.txt"))));
}

TEST_F(ChildProcessTest, DetachedChildIsNotWaitedForAndLeavesNoZombie)
{
    // A child of the program started elsewhere keeps its own exit status.
    QProcess other;
    other.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.5; exit 7")});
    ASSERT_TRUE(other.waitForStarted());

    // The child waits for a file that is only created after the start returned: a start that
    // waited for its child would never return.
    script(QStringLiteral("bg.sh"), "echo $$\nwhile [ ! -e go ]; do sleep 0.05; done\necho \"$1\"\n");
    ASSERT_TRUE(ChildProcess::startDetached(QStringLiteral("bg.sh"), {QStringLiteral("kész")}, QStringLiteral("bg.txt")));
    ASSERT_TRUE(waitForLine(QStringLiteral("bg.txt")));
    const qint64 pid = read(QStringLiteral("bg.txt")).trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
    QFile go(path(QStringLiteral("go")));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    EXPECT_TRUE(vanishes(pid)) << "an ended detached child must be reaped";
    EXPECT_EQ(QString::fromUtf8(read(QStringLiteral("bg.txt"))), QStringLiteral("%1\nkész\n").arg(pid));

    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(other.exitCode(), 7);
}

} // namespace
