/*
 * Drives TZipAppender directly, without TZipMaster's Add, to check an update in which the newer
 * copy of a file cannot be read. SetUp packs a.txt and b.txt into an archive and reads its
 * directory. The test then queues two files in a TZipWorkerPool: a replacement for a.txt whose
 * source path does not exist, and a new c.txt. The appender copies the old archive into a working
 * file and appends the pool's results, reporting each file to the TObserver, which collects which
 * files started and which failed.
 */
#include "ZipTestTools.h"

#include "engine/zip/TZipAppender.h"
#include "engine/zip/TZipDirectory.h"
#include "engine/zip/TZipSourceObserver.h"
#include "engine/zip/TZipWorkerPool.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ZipTest;

namespace {

// Takes the appender's reports as the add operation would.
struct TObserver final : TZipSourceObserver
{
    QStringList Started;
    QStringList FailedNames;

    // Records entry names in the order the appender starts them.
    void FileStarted(const TZipSourceFile &file) override { Started << file.EntryName; }
    // Idle and FileProgress always return true.
    bool Idle() override { return true; }
    bool FileProgress(qint64) override { return true; }
    // Only failed outcomes are kept; the size and message are ignored.
    void FileFinished(const TZipSourceFile &file, TOutcome outcome, qint64, const QString &) override
    {
        if (outcome == Failed)
            FailedNames << file.EntryName;
    }
};

class ZipAppenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        Zip.ZipFileName = Root.filePath(QStringLiteral("alt.zip"));
        Zip.TempDir = Root.path();
        Zip.AddOptions = AddDirNames;
        WriteFile(Root.filePath(QStringLiteral("a.txt")), Text(500, QStringLiteral("alt")), 1700000000);
        WriteFile(Root.filePath(QStringLiteral("b.txt")), Text(500, QStringLiteral("bleibt")), 1700000000);
        Zip.FSpecArgs = {Root.filePath(QStringLiteral("*.txt"))};
        // The archive the test updates, holding a.txt and b.txt.
        ASSERT_EQ(Zip.Add(), 0);
        ASSERT_TRUE(Directory.Read(Zip.ZipFileName));
    }
    // Entry name of a file in the root folder: its absolute path without the leading slash.
    QString Name(const QString &file) const { return Root.filePath(file).mid(1); }

    QTemporaryDir Root;
    TZipMaster Zip;
    TZipDirectory Directory;
    TObserver Observer;
};

TEST_F(ZipAppenderTest, AReplacementThatCannotBeReadKeepsTheOlderEntry)
{
    // The newer a.txt is gone by the time the worker reads it; c.txt is new and readable.
    const QString work = Root.filePath(QStringLiteral("neu.zip"));
    // c.txt gets a later time than the packed files, as a new file would.
    WriteFile(Root.filePath(QStringLiteral("c.txt")), Text(300, QStringLiteral("neu")), 1700000100);
    TZipWorkerPool pool(5, 2, 64 * 1024 * 1024, Root.path());
    // The source path names a missing folder, while the entry name, size and newer time are those
    // of a changed a.txt, so the worker cannot read it.
    const TZipSourceFile gone{Root.filePath(QStringLiteral("weg/a.txt")), Name(QStringLiteral("a.txt")), 4000,
                              1700000100};
    const TZipSourceFile added{Root.filePath(QStringLiteral("c.txt")), Name(QStringLiteral("c.txt")),
                               Text(300, QStringLiteral("neu")).size(), 1700000100};
    // Each item pairs the directory index of the entry it replaces, or -1 for a new entry, with
    // what pool.Add returned for the file.
    std::vector<TZipAppender::TItem> items{{Directory.Find(gone.EntryName.toUtf8()), pool.Add(gone)},
                                           {-1, pool.Add(added)}};
    ASSERT_GE(items[0].Replaces, 0);
    // The pool is closed to further files before its workers start.
    pool.Close();
    pool.Start();

    TZipAppender appender(Observer);
    // Begin is given the old archive, its directory and the working file to write.
    ASSERT_TRUE(appender.Begin(Zip.ZipFileName, Directory, work));
    ASSERT_TRUE(appender.Write(pool, QByteArray(), items)) << appender.Error().toStdString();
    // The unreadable replacement leaves the old a.txt in place and is listed as kept.
    EXPECT_EQ(appender.KeptOlder(), QStringList{gone.EntryName});
    EXPECT_EQ(Observer.Started, (QStringList{gone.EntryName, added.EntryName}));
    // Both files were started, but only a.txt failed.
    EXPECT_EQ(Observer.FailedNames, QStringList{gone.EntryName});

    ExpectReadersAccept(work);
    ExpectNoStaleBytes(work);
    // Three entries: the kept old a.txt, b.txt and the new c.txt.
    EXPECT_EQ(Entries(work).size(), 3);
    EXPECT_EQ(Extract(work, Name(QStringLiteral("a.txt"))), Text(500, QStringLiteral("alt")));
    EXPECT_EQ(Extract(work, Name(QStringLiteral("b.txt"))), Text(500, QStringLiteral("bleibt")));
    EXPECT_EQ(Extract(work, Name(QStringLiteral("c.txt"))), Text(300, QStringLiteral("neu")));
}

} // namespace
