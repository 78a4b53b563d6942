/*
 * Tests TBackupLog, which keeps header and detail lines in memory and writes them to a log file,
 * and the size texts of TLogHeader. StartLog turns a set name into a file name, moves an earlier
 * log aside and starts an empty file; later lines are filtered by detail level and appended at
 * once. A fixed clock keeps the timestamps of expected lines constant, and local helpers read and
 * write raw bytes.
 */
#include "engine/TBackupLog.h"
#include "engine/TLogHeader.h"
#include "platform/EQuarvoError.h"
#include "platform/TClock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TFixedClock final : public TClock
{
public:
    TDateTime Now() const override { return DateTime::Encode(2008, 3, 5, 14, 7, 9); }
};

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    // "<missing>" tells a file that is absent from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(BackupLog, StartKeepsOneBakGenerationAndReplacesBadNameCharacters)
{
    QTemporaryDir dir;
    // Each of / | : < > becomes an underscore.
    const QString log = TBackupLog::LogFileFor(dir.path(), QStringLiteral("Daten/Pri|vat:<>"));
    EXPECT_EQ(log, dir.path() + QStringLiteral("/Backup_Daten_Pri_vat___.log"));
    Write(log, "Hold\r\n");
    Write(dir.path() + QStringLiteral("/Backup_Daten_Pri_vat___.bak"), "Holder\r\n");

    TBackupLog writer;
    // Only the folder slash is replaced beforehand; StartLog replaces the remaining characters of
    // the file name itself and arrives at the same path.
    writer.StartLog(
        dir.path() +
        QStringLiteral("/Backup_Daten/Pri|vat:<>.log").replace(QStringLiteral("Daten/"), QStringLiteral("Daten_")));
    EXPECT_EQ(writer.LogFileName(), log);
    // The old log became the .bak and replaced the older .bak, so only one earlier generation is
    // kept; the new log starts empty.
    EXPECT_EQ(ReadBytes(log), QByteArray());
    EXPECT_EQ(ReadBytes(dir.path() + QStringLiteral("/Backup_Daten_Pri_vat___.bak")), QByteArray("Hold\r\n"));
}

TEST(BackupLog, LinesAreFilteredByLevelSplitAtCrLfAndWrittenAsWindows1252)
{
    QTemporaryDir dir;
    const TFixedClock clock;
    TBackupLog writer(&clock);
    const QString path = dir.path() + QStringLiteral("/Backup_A.log");
    writer.StartLog(path);
    // Level 1: lines with a level above 1 are dropped.
    writer.SetDetailLevel(1);
    writer.AddHeaderLine(1, QStringLiteral("Größe €"));
    writer.AddDetailLine(2, QStringLiteral("dropped"));
    // Timestamp ends in a space; the text is split only at CR LF, so the lone CR stays inside the
    // second line.
    writer.AddDetailLine(0, writer.Timestamp() + QStringLiteral("eins\r\nzwei\rdrei"));
    writer.AddHeaderLine(0, QString());

    // Each line is on disk right after it is added, with H for header and B for detail, ends in CR
    // LF, and takes one byte per character in Windows-1252.
    EXPECT_EQ(ReadBytes(path), QByteArray("HGr\xF6\xDF"
                                          "e \x80\r\n"
                                          "B05.03.2008 14:07:09 eins\r\n"
                                          "Bzwei\rdrei\r\n"
                                          "H\r\n"));
    EXPECT_EQ(writer.HeaderLines(), (QStringList{QStringLiteral("Größe €"), QString()}));
    EXPECT_EQ(writer.DetailList(),
              (QStringList{QStringLiteral("05.03.2008 14:07:09 eins"), QStringLiteral("zwei\rdrei")}));

    QStringList header, detail;
    // Reading the file back yields the same header and detail lists.
    TBackupLog::ReadLog(path, header, detail);
    EXPECT_EQ(header, writer.HeaderLines());
    EXPECT_EQ(detail, writer.DetailLines());

    // ClearLog empties the lists only; the file keeps its lines.
    writer.ClearLog();
    EXPECT_TRUE(writer.HeaderLines().isEmpty() && writer.DetailList().isEmpty());
    EXPECT_FALSE(ReadBytes(path).isEmpty());
}

TEST(BackupLog, ALogThatCannotBeStartedIsAnErrorAndForgotten)
{
    QTemporaryDir dir;
    // Both names taken by folders with content: neither the old log nor the .bak can be moved away.
    QDir().mkpath(dir.path() + QStringLiteral("/Backup_X.log/x"));
    QDir().mkpath(dir.path() + QStringLiteral("/Backup_X.bak/x"));
    TBackupLog writer;
    EXPECT_THROW(writer.StartLog(dir.path() + QStringLiteral("/Backup_X.log")), EQuarvoError);
    EXPECT_TRUE(writer.LogFileName().isEmpty());
    // A path whose folder does not exist fails the same way.
    EXPECT_THROW(writer.StartLog(dir.path() + QStringLiteral("/fehlt/Backup_Y.log")), EQuarvoError);
}

TEST(LogHeader, SizesAndFreeSpaceTexts)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/s/sub"));
    QDir().mkpath(dir.path() + QStringLiteral("/s/.versteckt"));
    Write(dir.path() + QStringLiteral("/s/a"), QByteArray(1000, 'a'));
    Write(dir.path() + QStringLiteral("/s/.punkt"), QByteArray(24, 'p'));
    Write(dir.path() + QStringLiteral("/s/sub/b"), QByteArray(500, 'b'));
    Write(dir.path() + QStringLiteral("/s/.versteckt/c"), QByteArray(7, 'c'));

    struct Case
    {
        QString Path;
        bool SubDirs;
        qint64 Bytes;
        qint64 Files;
    };
    // Without subfolders, a (1000) and .punkt (24) give 1024 bytes but one file, so dot files add
    // bytes but not count; with subfolders, sub/b adds 500 bytes and one file, while .versteckt is
    // not entered (its 7 bytes never show). A file path gives its size and 0 files; a missing path
    // gives 0 and 0.
    const Case cases[] = {
        {dir.path() + QStringLiteral("/s"), false, 1024, 1},
        {dir.path() + QStringLiteral("/s"), true, 1524, 2},
        {dir.path() + QStringLiteral("/s/a"), true, 1000, 0},
        {dir.path() + QStringLiteral("/fehlt"), true, 0, 0},
    };
    for (const Case &c : cases) {
        const TLogHeader::TSourceSize size = TLogHeader::SourceSize(c.Path, c.SubDirs);
        EXPECT_EQ(size.Bytes, c.Bytes) << c.Path.toStdString();
        EXPECT_EQ(size.Files, c.Files) << c.Path.toStdString();
    }
    EXPECT_TRUE(TLogHeader::FreeSpaceText(dir.path())
                    .contains(QRegularExpression(QStringLiteral("^[0-9.]+,[0-9]{2} (GB|MB|KB)$"))));
}

} // namespace
