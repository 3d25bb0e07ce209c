#pragma once
#include <QString>
#include <functional>

namespace platform {

// Bytes this user may still write on the disk that holds `path`; negative when unknown.
qint64 bytesAvailable(const QString& path);
// So little room is left on the disk of `path` that not even a small file fits.
bool diskFull(const QString& path);
// An errno of a write that found no room: a full disk, a used-up quota, a file size limit.
bool isNoRoomError(int error);

// Tests stand in for the file system's answer (an empty function restores it).
void setBytesAvailableProbe(std::function<qint64(const QString&)> probe);

} // namespace platform
