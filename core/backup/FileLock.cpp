/*
 * Takes exclusive advisory flock locks on a file or an existing folder without ever waiting.
 * tryTake keeps the locked descriptor inside a FileLock, whose destructor closes it and so lets
 * go. isHeld takes and drops a lock on its own descriptor only to learn whether another one holds
 * it.
 */
#include "core/backup/FileLock.h"
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace backup {

namespace {
int openForLock(const QString& path, bool create)
{
    const QByteArray p = QFile::encodeName(path);
    if (QFileInfo(path).isDir())
        return ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    return ::open(p.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
}

// An interrupted call is retried; any other failure counts as not taken.
bool lockNow(int fd)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}
} // namespace

FileLock::~FileLock() { ::close(fd_); }

std::unique_ptr<FileLock> FileLock::tryTake(const QString& path)
{
    const int fd = openForLock(path, true);
    if (fd < 0)
        return nullptr;
    if (!lockNow(fd)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileLock>(new FileLock(fd));
}

bool FileLock::isHeld(const QString& path)
{
    const int fd = openForLock(path, false);
    if (fd < 0)
        return false;
    const bool free = lockNow(fd);
    ::close(fd); // closing lets go of the lock just taken
    return !free;
}

} // namespace backup
