/*
 * Checks the per-folder instance lock. A second acquire on a folder that is already held returns
 * null with a message and creates no database file, while another folder, or the same folder after
 * release, can be taken. Lock files are written by hand to act as a crashed copy, empty or garbled
 * files, a copy holding a file lock on a still-empty file, and a copy on another host. The text
 * for a lock that can't be created is checked with several values of its second argument.
 */
#include "core/db/Schema.h"
#include "core/platform/InstanceLock.h"
#include <QFileInfo>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <sys/file.h>
#include <gtest/gtest.h>

using platform::InstanceLock;

TEST(InstanceLock, SecondCopyOnTheSameFolderIsRefusedAndTouchesNothing)
{
    QTemporaryDir dir;
    QString message;
    // On success the message out-parameter is expected to stay empty; it is filled only when the
    // lock is refused.
    auto first = InstanceLock::acquire(dir.path(), &message);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(message.isEmpty());
    auto second = InstanceLock::acquire(dir.path(), &message);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(message.startsWith(QStringLiteral("A számlázó program már fut ebben a munkakönyvtárban")));
    // A refused second copy must stop before it creates the database file in the folder.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(db::Schema::fileName())));
    QTemporaryDir other;
    EXPECT_NE(InstanceLock::acquire(other.path(), nullptr), nullptr) << "another folder is another lock";
    // Destroying the owner releases the lock, so the same folder can be acquired again at once.
    first.reset();
    EXPECT_NE(InstanceLock::acquire(dir.path(), nullptr), nullptr) << "released on exit";
}

TEST(InstanceLock, LockLeftByACrashedCopyIsTakenOver)
{
    QTemporaryDir dir;
    QFile stale(QDir(dir.path()).filePath(InstanceLock::fileName()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // A process number no running program has, on this machine, under this program's name.
    stale.write(QByteArray("2147483646\n") + QCoreApplication::applicationName().toUtf8() + '\n'
                + QSysInfo::machineHostName().toUtf8() + '\n');
    stale.close();
    QString message;
    // The recorded process is not running, so the lock counts as stale and is taken over; on
    // failure the message is printed.
    EXPECT_NE(InstanceLock::acquire(dir.path(), &message), nullptr) << message.toStdString();
}

namespace {
// Writes the content as the folder's lock file and returns its path; the QFile closes when it goes
// out of scope, so nothing keeps the file open afterwards.
QString writeLock(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = QDir(dir.path()).filePath(InstanceLock::fileName());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}
} // namespace

TEST(InstanceLock, MendedFault_EmptyOrGarbledLockIsStaleUnlessARunningCopyHoldsIt)
{
    // None of these contents gives a usable process number, program name and host, and nothing
    // holds the file open, so each lock counts as stale.
    for (const char* content : {"", "\n\n", "a számlázó\x01", "-5\nvarnolt\n"}) {
        SCOPED_TRACE(content);
        QTemporaryDir dir;
        writeLock(dir, content);
        QString message;
        EXPECT_NE(InstanceLock::acquire(dir.path(), &message), nullptr) << message.toStdString();
    }
    // A copy that has just made its lock and not yet written it holds the file open.
    QTemporaryDir dir;
    QFile held(writeLock(dir, {}));
    ASSERT_TRUE(held.open(QIODevice::ReadWrite));
    // A non-blocking exclusive flock on the empty file acts as a copy that is still writing it;
    // acquire must treat the held lock as a running copy and leave the file in place.
    ASSERT_EQ(flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    QString message;
    EXPECT_EQ(InstanceLock::acquire(dir.path(), &message), nullptr);
    EXPECT_TRUE(message.startsWith(QStringLiteral("A számlázó program már fut ebben a munkakönyvtárban")));
    EXPECT_TRUE(QFile::exists(held.fileName()));
}

TEST(InstanceLock, MendedFault_LockOfAnotherMachineNamesItTheTimeAndTheWayOn)
{
    QTemporaryDir dir;
    // The host differs from this machine, so acquire refuses it. The message must give the host
    // name, the lock file's local modification time as yyyy.MM.dd HH:mm, and the native path to
    // delete.
    const QString path = writeLock(dir, "4242\nvarnolt\nirodai-gep\n");
    QString message;
    EXPECT_EQ(InstanceLock::acquire(dir.path(), &message), nullptr);
    EXPECT_TRUE(message.contains(QStringLiteral("„irodai-gep” nevű gépen"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QFileInfo(path).lastModified().toLocalTime().toString(QStringLiteral("yyyy.MM.dd HH:mm"))))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("törölje a zárolófájlt (%1)").arg(QDir::toNativeSeparators(path))))
        << message.toStdString();
    EXPECT_TRUE(QFile::exists(path)) << "the other machine's lock is left alone";
}

TEST(InstanceLock, MendedFault_FullDiskIsNamedAsTheReasonTheLockCannotBeMade)
{
    // Zero selects the full-disk text; both a large value and -1 fall back to the advice to start
    // from a writable folder.
    EXPECT_TRUE(InstanceLock::cannotCreateText(QStringLiteral("/munka"), 0).startsWith(QStringLiteral("Megtelt a lemez")));
    EXPECT_TRUE(InstanceLock::cannotCreateText(QStringLiteral("/munka"), 1 << 30)
                    .contains(QStringLiteral("Indítsa a programot egy írható könyvtárból")));
    EXPECT_TRUE(InstanceLock::cannotCreateText(QStringLiteral("/munka"), -1)
                    .contains(QStringLiteral("Indítsa a programot egy írható könyvtárból")));
}
