#pragma once
#include <QLockFile>
#include <QString>
#include <memory>

namespace platform {

// One running copy of the program per working directory: a lock file beside the database,
// held for the whole run. The system releases it when the program ends, also after a
// crash; a lock whose owner is no longer running is taken over.
class InstanceLock {
public:
    // Takes the lock of `workDir`; empty when another running copy holds it (`message` then
    // says so, in Hungarian).
    // An empty or garbled lock file is stale unless a running copy holds it open; a lock
    // written on another machine is not taken over (the message names the machine).
    static std::unique_ptr<InstanceLock> acquire(const QString& workDir, QString* message);
    static QString fileName();
    // Why the lock file could not be made, by the room left on the working directory's disk
    // (negative: unknown).
    static QString cannotCreateText(const QString& workDir, qint64 bytesAvailable);

private:
    explicit InstanceLock(const QString& path) : file_(path) {}
    QLockFile file_;
};

} // namespace platform
