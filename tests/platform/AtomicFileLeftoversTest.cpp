// Temporary files that a write killed before its rename left beside the file.

#include "platform/TAtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates a file at path with a fixed body and backdates its modification time; a failing ASSERT
// leaves only this helper, not the test.
void Leave(const QString &path, const QDateTime &time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Alt]\r\n");
    file.flush();
    file.setFileTime(time, QFileDevice::FileModificationTime);
}

// Only the hour-old temporary with the six-character suffix of the others is removed. The fresh
// one may belong to a running write, and the one with a longer suffix is kept.
TEST(AtomicFileLeftovers, AWriteRemovesTheOldOnesOnly)
{
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    Leave(dir.filePath(QStringLiteral(".Backup.ini-a1B2c3")), now.addSecs(-3600));
    Leave(dir.filePath(QStringLiteral(".Backup.ini-d4E5f6")), now);                 // a write in progress
    Leave(dir.filePath(QStringLiteral(".Backup.ini-zu-lang")), now.addSecs(-3600)); // not one of ours
    ASSERT_TRUE(TAtomicFile::Write(dir.filePath(QStringLiteral("Backup.ini")), "[Neu]\r\n"));
    // QDir::Hidden is needed because the leftovers start with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".Backup.ini-d4E5f6"), QStringLiteral(".Backup.ini-zu-lang"),
                           QStringLiteral("Backup.ini")}));
}

} // namespace
