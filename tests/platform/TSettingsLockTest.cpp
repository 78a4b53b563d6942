#include "platform/TSettingsLock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TSettingsLock, OneHolderPerSettingsFileUntilItLetsGo)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("Backup.ini"));
    const QString b = dir.filePath(QStringLiteral("Andere.ini"));
    TSettingsLock first, second;
    EXPECT_TRUE(first.Acquire(a));
    EXPECT_TRUE(first.Acquire(a)); // kept, not taken twice
    EXPECT_TRUE(QFile::exists(a + QStringLiteral(".lock")));
    EXPECT_FALSE(second.Acquire(a));
    EXPECT_TRUE(second.Acquire(b)); // another settings file is another lock

    // Moving to other settings gives up the old lock, even when the new one is taken.
    EXPECT_FALSE(first.Acquire(b));
    TSettingsLock third;
    EXPECT_TRUE(third.Acquire(a));
    second.Release();
    EXPECT_TRUE(first.Acquire(b));
}

TEST(TSettingsLock, AFolderWithoutRoomForTheLockFileDoesNotStopTheSchedule)
{
    TSettingsLock lock;
    EXPECT_TRUE(lock.Acquire(QStringLiteral("/proc/quarvo-gibt-es-nicht/Backup.ini")));
}
