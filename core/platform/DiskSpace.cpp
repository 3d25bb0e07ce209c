#include "core/platform/DiskSpace.h"
#include <QStorageInfo>
#include <cerrno>

namespace platform {

namespace {
// Less room than this: a lock file, a journal page or a work file does not fit.
constexpr qint64 kFullDisk = 64 * 1024;

std::function<qint64(const QString&)>& probe()
{
    static std::function<qint64(const QString&)> p;
    return p;
}
} // namespace

qint64 bytesAvailable(const QString& path)
{
    if (probe())
        return probe()(path);
    const QStorageInfo disk(path);
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

bool diskFull(const QString& path)
{
    const qint64 free = bytesAvailable(path);
    return free >= 0 && free < kFullDisk;
}

bool isNoRoomError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

void setBytesAvailableProbe(std::function<qint64(const QString&)> p) { probe() = std::move(p); }

} // namespace platform
