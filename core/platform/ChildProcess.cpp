#include "core/platform/ChildProcess.h"
#include "core/platform/WorkDir.h"
#include <QProcess>

namespace platform {

static void prepare(QProcess& p, const QString& script, const QStringList& args, const QString& stdoutFile)
{
    p.setProgram(QStringLiteral("sh"));
    p.setArguments(QStringList{script} + args);
    p.setWorkingDirectory(workDir());
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(workPath(stdoutFile));
    else
        p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.setStandardInputFile(QProcess::nullDevice());
}

bool ChildProcess::startDetached(const QString& script, const QStringList& args, const QString& stdoutFile)
{
    QProcess p;
    prepare(p, script, args, stdoutFile);
    return p.startDetached();
}

ChildProcess::Result ChildProcess::run(const QString& script, const QStringList& args, const QString& stdoutFile,
                                       int timeoutMs)
{
    Result r;
    QProcess p;
    prepare(p, script, args, stdoutFile);
    p.start();
    r.started = p.waitForStarted(5000);
    if (!r.started)
        return r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

} // namespace platform
