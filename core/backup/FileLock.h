#pragma once
#include <QString>
#include <memory>

namespace backup {

// An advisory lock (flock) on a file or a folder, held until destroyed. A script started with
// its descriptor holds it too, for as long as the script runs, even after the program has gone.
class FileLock {
public:
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The lock of `path` (a file, made when missing, or an existing folder); empty when someone
    // else holds it or the path cannot be opened.
    static std::unique_ptr<FileLock> tryTake(const QString& path);
    // True when someone holds the lock of an existing `path`.
    static bool isHeld(const QString& path);
    int descriptor() const { return fd_; }

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace backup
