#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

// Runs a shell script of the working directory with `sh`, its values as arguments
// (never inside a command string); standard output may go to a file of the working directory.
class ChildProcess {
public:
    struct Result {
        bool started = false;
        bool finished = false; // false: still running at the time-out (then killed)
        int exitCode = -1;
    };
    // Starts and does not wait.
    static bool startDetached(const QString& script, const QStringList& args, const QString& stdoutFile = {});
    // Starts and waits at most timeoutMs; one still running then is killed with what it started.
    static Result run(const QString& script, const QStringList& args, const QString& stdoutFile, int timeoutMs);

    // A child started without being waited for, looked at while the program goes on. It has a
    // process group of its own, so that kill() also ends the programs it started.
    class Running {
    public:
        explicit Running(qint64 pid) : pid_(pid) {}
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        // A child still running is left to end on its own, and is reaped then.
        ~Running();
        bool started() const { return pid_ > 0; }
        // True once the child has ended (never waits); `exitCode` then holds its exit code, -1
        // when a signal ended it.
        bool finished(int* exitCode = nullptr);
        // Waits at most timeoutMs (negative: without limit) for it to end.
        bool wait(int timeoutMs, int* exitCode = nullptr);
        void kill();

    private:
        qint64 pid_ = -1;
        bool ended_ = false;
        int exitCode_ = -1;
    };
    // Starts the script as run() does and returns at once (started() is false when it could not
    // be started). `keepFd`, when given, stays open in the script as its descriptor 3: a lock the
    // script then holds for as long as it and what it starts are running.
    static std::unique_ptr<Running> start(const QString& script, const QStringList& args, const QString& stdoutFile,
                                          int keepFd = -1);
    // Starts a program of the search path that reads `inputFd` and writes into a pipe whose
    // reading end is returned in `*outputFd` (-1 when nothing started).
    static std::unique_ptr<Running> startFilter(const QByteArray& program, const QList<QByteArray>& args, int inputFd,
                                                int* outputFd);
};

} // namespace platform
