#include "core/platform/InstanceLock.h"
#include "core/db/Schema.h"
#include "core/platform/DiskSpace.h"
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <csignal>

namespace platform {

namespace {
// Less room than this on the working directory's disk: a lock file that could not be
// written did not fit.
constexpr qint64 kFullDisk = 64 * 1024;

QString runningMessage(const QString& workDir)
{
    return QStringLiteral("A számlázó program már fut ebben a munkakönyvtárban (%1). Egy munkakönyvtárban "
                          "egyszerre csak egy példány dolgozhat, ezért ez a példány most kilép.")
        .arg(QDir::toNativeSeparators(workDir));
}
} // namespace

QString InstanceLock::cannotCreateText(const QString& workDir, qint64 bytesAvailable)
{
    if (bytesAvailable >= 0 && bytesAvailable < kFullDisk)
        return QStringLiteral("Megtelt a lemez, amelyen a munkakönyvtár (%1) van: a zárolófájl sem fér el rajta, "
                              "ezért a program nem indul el. Szabadítson fel helyet a lemezen, majd indítsa újra "
                              "a programot.")
            .arg(QDir::toNativeSeparators(workDir));
    return QStringLiteral("A munkakönyvtárban (%1) nem hozható létre a zárolófájl (%2), ezért a program "
                          "nem indul el. Indítsa a programot egy írható könyvtárból.")
        .arg(QDir::toNativeSeparators(workDir), fileName());
}

QString InstanceLock::fileName() { return db::Schema::fileName() + QStringLiteral(".lock"); }

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString& workDir, QString* message)
{
    const QString path = QDir(workDir).filePath(fileName());
    std::unique_ptr<InstanceLock> lock(new InstanceLock(path));
    // Only a lock whose owner has gone counts as stale, however old it is.
    lock->file_.setStaleLockTime(0);
    if (lock->file_.tryLock(0))
        return lock;
    QString text;
    switch (lock->file_.error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host, app;
        if (!lock->file_.getLockInfo(&pid, &host, &app)) {
            // Empty or garbled: no running copy wrote it (one that died while writing it, or a
            // full disk). A running copy that still holds it open keeps it: the removal checks.
            if (lock->file_.removeStaleLockFile() && lock->file_.tryLock(0))
                return lock;
            if (QFileInfo::exists(path) && !QFileInfo(path).isWritable())
                text = QStringLiteral("A munkakönyvtár zárolófájlja (%1) üres vagy sérült, és a program nem "
                                      "törölheti, ezért nem indul el. Ha nem fut a program, törölje a fájlt, majd "
                                      "indítsa újra a programot.")
                           .arg(QDir::toNativeSeparators(path));
            else
                text = runningMessage(workDir);
        } else if (host != QSysInfo::machineHostName()) {
            // Whether a program still runs on another machine cannot be seen from here.
            text = QStringLiteral("A munkakönyvtárat (%1) a(z) „%2” nevű gépen futó számlázó program zárolta "
                                  "(zárolás ideje: %3). Egy munkakönyvtárban egyszerre csak egy példány dolgozhat, ezért ez a "
                                  "példány most kilép.\rHa azon a gépen már nem fut a program (például a "
                                  "munkakönyvtár onnan lett átmásolva), törölje a zárolófájlt (%4), majd indítsa "
                                  "újra a programot.")
                       .arg(QDir::toNativeSeparators(workDir),
                            host,
                            QFileInfo(path).lastModified().toLocalTime().toString(QStringLiteral("yyyy.MM.dd HH:mm")),
                            QDir::toNativeSeparators(path));
        } else if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            // Its owner has gone, yet the lock could not be taken over: the new lock file
            // could not be written (a full disk, a folder the program may not write).
            text = cannotCreateText(workDir, bytesAvailable(workDir));
        } else {
            text = runningMessage(workDir);
        }
        break;
    }
    default:
        text = cannotCreateText(workDir, bytesAvailable(workDir));
        break;
    }
    if (message)
        *message = text;
    return nullptr;
}

} // namespace platform
