/*
 * Checks the lock that keeps two copies of the program off one working folder: a second acquire on
 * a held folder gets null and a Hungarian message, and creates no database file there. Another
 * folder takes its own lock, and a lock file left by a process that no longer runs is taken over.
 */
#include "core/db/Schema.h"
#include "core/platform/InstanceLock.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::InstanceLock;

TEST(InstanceLock, SecondCopyOnTheSameFolderIsRefusedAndTouchesNothing)
{
    QTemporaryDir dir;
    QString message;
    auto first = InstanceLock::acquire(dir.path(), &message);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(message.isEmpty());
    auto second = InstanceLock::acquire(dir.path(), &message);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(message.startsWith(QStringLiteral("A számlázó program már fut ebben a munkakönyvtárban")));
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(db::Schema::fileName())));
    QTemporaryDir other;
    EXPECT_NE(InstanceLock::acquire(other.path(), nullptr), nullptr) << "another folder is another lock";
    // Dropping the first owner frees the folder, so the next acquire on it succeeds.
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
    EXPECT_NE(InstanceLock::acquire(dir.path(), &message), nullptr) << message.toStdString();
}
