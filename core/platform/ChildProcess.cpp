#include "core/platform/ChildProcess.h"
#include "core/platform/WorkDir.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// posix_spawn shares the parent's memory until the exec (vfork-like) instead of copying the
// page tables of the whole program as a fork does: a start costs the same however large the
// program has grown.
class Spawn {
public:
    // `sh script args`, run in the working directory.
    Spawn(const QString& script, const QStringList& args, const QString& stdoutFile)
    {
        storage_.reserve(args.size() + 2);
        storage_.push_back(QByteArrayLiteral("sh"));
        storage_.push_back(script.toLocal8Bit());
        for (const QString& a : args)
            storage_.push_back(a.toLocal8Bit());
        stdout_ = stdoutFile.isEmpty() ? QByteArrayLiteral("/dev/null") : workPath(stdoutFile).toLocal8Bit();
    }
    // A program of the search path with its arguments, reading and writing the given descriptors.
    Spawn(const QByteArray& program, const QList<QByteArray>& args, int inputFd, int outputFd)
        : inputFd_(inputFd), outputFd_(outputFd)
    {
        storage_.push_back(program);
        for (const QByteArray& a : args)
            storage_.push_back(a);
    }
    void keepAsDescriptor3(int fd) { keepFd_ = fd; }
    void ownProcessGroup() { ownGroup_ = true; }

    // The child's pid, or -1 when it could not be started (no such program, no working
    // directory, the output file cannot be opened).
    pid_t start()
    {
        std::vector<char*> argv;
        for (QByteArray& s : storage_)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        const QByteArray dir = workDir().toLocal8Bit();
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        if (posix_spawn_file_actions_init(&actions) != 0)
            return -1;
        if (posix_spawnattr_init(&attr) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        // The child starts from a clean slate: no signal blocked, default signal handling, and
        // only the three standard channels open (and the one it is asked to keep).
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGCHLD);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (ownGroup_) {
            posix_spawnattr_setpgroup(&attr, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&attr, flags);

        // A descriptor already numbered 3 would stay marked close-on-exec by a dup2 onto itself.
        int keep = keepFd_;
        if (keep == 3)
            keep = fcntl(keepFd_, F_DUPFD_CLOEXEC, 4);
        bool ok = posix_spawn_file_actions_addchdir_np(&actions, dir.constData()) == 0
            && (inputFd_ >= 0 ? posix_spawn_file_actions_adddup2(&actions, inputFd_, 0)
                              : posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0))
                == 0
            && (outputFd_ >= 0
                    ? posix_spawn_file_actions_adddup2(&actions, outputFd_, 1)
                    : posix_spawn_file_actions_addopen(&actions, 1, stdout_.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666))
                == 0
            && posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0
            && (keepFd_ < 0 || (keep >= 0 && posix_spawn_file_actions_adddup2(&actions, keep, 3) == 0))
            && posix_spawn_file_actions_addclosefrom_np(&actions, keepFd_ < 0 ? 3 : 4) == 0;
        pid_t pid = -1;
        if (ok && posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ) != 0)
            pid = -1;
        if (keep != keepFd_ && keep >= 0)
            close(keep);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

private:
    std::vector<QByteArray> storage_;
    QByteArray stdout_;
    int inputFd_ = -1;
    int outputFd_ = -1;
    int keepFd_ = -1;
    bool ownGroup_ = false;
};

// Waits for the child without taking anyone else's: only this pid is ever reaped. True once it
// has ended; a child that is gone without a status (already reaped) counts as ended abnormally.
bool reap(pid_t pid, int* status, int options = 0)
{
    for (;;) {
        const pid_t r = waitpid(pid, status, options);
        if (r == pid)
            return true;
        if (r == 0)
            return false;
        if (errno == ECHILD) {
            *status = -1;
            return true;
        }
        if (errno != EINTR)
            return false;
    }
}

// A descriptor that becomes readable when the child ends (-1 where the kernel has none).
int pidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Waits at most timeoutMs (a negative one: without limit) for the child to end; true with its
// status once it has.
bool waitFor(pid_t pid, int timeoutMs, int* status)
{
    if (timeoutMs < 0)
        return reap(pid, status);
    const int fd = pidFd(pid);
    QElapsedTimer t;
    t.start();
    int pause = 1;
    for (;;) {
        if (reap(pid, status, WNOHANG))
            break;
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0) {
            if (fd >= 0)
                close(fd);
            return false;
        }
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, int(left));
        } else {
            // No descriptor to wait on: look again at short, growing intervals.
            usleep(useconds_t(qMin<qint64>(pause, left)) * 1000);
            pause = qMin(pause * 2, 20);
        }
    }
    if (fd >= 0)
        close(fd);
    return true;
}

void reapInBackground(pid_t pid)
{
    // One small thread per detached child waits for it, so that it never lingers as a zombie
    // and no other child of the program is touched.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        int status = 0;
        reap(pid_t(reinterpret_cast<intptr_t>(arg)), &status);
        return nullptr;
    };
    // Signals meant for the program are never delivered to the waiting thread.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    // The pid rides in the thread's one pointer argument.
    const int rc =
        pthread_create(&thread, &attr, body, reinterpret_cast<void*>(intptr_t(pid))); // NOLINT(performance-no-int-to-ptr)
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread to spare: wait here rather than leave a zombie behind.
        int status = 0;
        reap(pid, &status);
    }
}

} // namespace

bool ChildProcess::startDetached(const QString& script, const QStringList& args, const QString& stdoutFile)
{
    Spawn spawn(script, args, stdoutFile);
    const pid_t pid = spawn.start();
    if (pid < 0)
        return false;
    reapInBackground(pid);
    return true;
}

ChildProcess::Result ChildProcess::run(const QString& script, const QStringList& args, const QString& stdoutFile, int timeoutMs)
{
    Result r;
    const auto child = start(script, args, stdoutFile);
    r.started = child->started();
    if (!r.started)
        return r;
    r.finished = child->wait(timeoutMs, &r.exitCode);
    if (!r.finished) {
        child->kill();
        child->wait(2000);
        r.exitCode = -1;
    }
    return r;
}

ChildProcess::Running::~Running()
{
    if (pid_ > 0 && !finished())
        reapInBackground(pid_t(pid_));
}

bool ChildProcess::Running::finished(int* exitCode) { return wait(0, exitCode); }

bool ChildProcess::Running::wait(int timeoutMs, int* exitCode)
{
    if (pid_ <= 0)
        return false;
    if (!ended_) {
        int status = 0;
        if (timeoutMs == 0 ? !reap(pid_t(pid_), &status, WNOHANG) : !waitFor(pid_t(pid_), timeoutMs, &status))
            return false;
        ended_ = true;
        exitCode_ = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (exitCode)
        *exitCode = exitCode_;
    return true;
}

void ChildProcess::Running::kill()
{
    // The child leads its own process group: the programs it started go with it.
    if (pid_ > 0 && !ended_ && ::kill(-pid_t(pid_), SIGKILL) != 0)
        ::kill(pid_t(pid_), SIGKILL);
}

std::unique_ptr<ChildProcess::Running> ChildProcess::start(const QString& script, const QStringList& args,
                                                           const QString& stdoutFile, int keepFd)
{
    Spawn spawn(script, args, stdoutFile);
    spawn.ownProcessGroup();
    if (keepFd >= 0)
        spawn.keepAsDescriptor3(keepFd);
    return std::make_unique<Running>(spawn.start());
}

std::unique_ptr<ChildProcess::Running> ChildProcess::startFilter(const QByteArray& program, const QList<QByteArray>& args,
                                                                 int inputFd, int* outputFd)
{
    *outputFd = -1;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::make_unique<Running>(-1);
    Spawn spawn(program, args, inputFd, fds[1]);
    spawn.ownProcessGroup();
    const pid_t pid = spawn.start();
    close(fds[1]);
    if (pid < 0)
        close(fds[0]);
    else
        *outputFd = fds[0];
    return std::make_unique<Running>(pid);
}

} // namespace platform
