#include "core/platform/InstanceLock.h"
#include "core/db/Schema.h"
#include <QDir>

namespace platform {

QString InstanceLock::fileName()
{
    return db::Schema::fileName() + QStringLiteral(".lock");
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString& workDir, QString* message)
{
    const QString path = QDir(workDir).filePath(fileName());
    std::unique_ptr<InstanceLock> lock(new InstanceLock(path));
    // Only a lock whose owner has gone counts as stale, however old it is.
    lock->file_.setStaleLockTime(0);
    if (lock->file_.tryLock(0))
        return lock;
    if (message) {
        if (lock->file_.error() == QLockFile::LockFailedError)
            *message = QStringLiteral("A számlázó program már fut ebben a munkakönyvtárban (%1). Egy munkakönyvtárban "
                                      "egyszerre csak egy példány dolgozhat, ezért ez a példány most kilép.")
                           .arg(QDir::toNativeSeparators(workDir));
        else
            *message = QStringLiteral("A munkakönyvtárban (%1) nem hozható létre a zárolófájl (%2), ezért a program "
                                      "nem indul el. Indítsa a programot egy írható könyvtárból.")
                           .arg(QDir::toNativeSeparators(workDir), fileName());
    }
    return nullptr;
}

} // namespace platform
