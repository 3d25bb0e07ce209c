#pragma once
#include <QString>
#include <QStringList>

namespace platform {

// Runs a shell script of the working directory with `sh`, its values as arguments
// (never inside a command string); standard output may go to a file of the working directory.
class ChildProcess {
public:
    struct Result {
        bool started = false;
        bool finished = false;   // false: still running at the time-out (then killed)
        int exitCode = -1;
    };
    // Starts and does not wait.
    static bool startDetached(const QString& script, const QStringList& args, const QString& stdoutFile = {});
    // Starts and waits at most timeoutMs.
    static Result run(const QString& script, const QStringList& args, const QString& stdoutFile, int timeoutMs);
};

} // namespace platform
