/*
 * Keeps the working directory as an absolute path; until one is set, the process's current
 * directory stands in.
 */
#include "core/platform/WorkDir.h"
#include <QDir>

namespace platform {

namespace {
QString& dirRef()
{
    static QString d;
    return d;
}
} // namespace

QString workDir() { return dirRef().isEmpty() ? QDir::currentPath() : dirRef(); }

void setWorkDir(const QString& dir) { dirRef() = QDir(dir).absolutePath(); }

QString workPath(const QString& relative) { return QDir(workDir()).filePath(relative); }

} // namespace platform
