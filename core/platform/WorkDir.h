#pragma once
#include <QString>

namespace platform {

// The working directory that every relative file name of the program refers to.
QString workDir();
void setWorkDir(const QString& dir);
// A file or folder name relative to the working directory, as an absolute path.
QString workPath(const QString& relative);

} // namespace platform
