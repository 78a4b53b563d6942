/*
 * Runs the command-line program on a copy of a sample settings file and checks the next backup
 * time it prints for each set. The sets include a never-run daily set, whose time depends on
 * today, and sets with no next time, which print "-".
 */
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace QuarvoTest;

namespace {

// Runs the sets command on ini, waits up to 30 seconds and returns standard output; a non-zero
// exit reports the standard error.
QString ListSets(const QString &ini)
{
    QProcess process;
    process.start(CliPath(), {QStringLiteral("--ini"), ini, QStringLiteral("sets")});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The midnight after the given day, so 05.12.2025 09:30 gives 06.12.2025 00:00:00.
QString Midnight(const QDateTime &time)
{
    return time.date().addDays(1).toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" 00:00:00");
}

} // namespace

TEST(CliNextBackup, SetsWithTheirNextBackupTime)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Backup.ini"));
    ASSERT_TRUE(QFile::copy(SourcePath(QStringLiteral("tests/data/schedule/Backup.ini")), ini));

    const QDateTime before = QDateTime::currentDateTime().addSecs(-10);
    const QStringList lines = ListSets(ini).split(u'\n');
    // Two bracketing times keep the expected midnight right even when the run crosses into a new
    // day.
    const QDateTime after = QDateTime::currentDateTime().addSecs(-10);

    // Seven sets plus the empty piece after the final newline.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.at(0), QStringLiteral("Täglich\t05.12.2025 09:30:00"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Wöchentlich\t15.12.2025 12:00:00"));
    EXPECT_EQ(lines.at(2), QStringLiteral("Monatlich\t02.03.2026 10:00:00"));
    EXPECT_EQ(lines.at(3), QStringLiteral("Mehrmals täglich\t05.12.2025 15:30:00"));
    // Never backed up, daily at midnight: the next midnight from now.
    EXPECT_TRUE(lines.at(4) == u"Nie gesichert\t" + Midnight(before) ||
                lines.at(4) == u"Nie gesichert\t" + Midnight(after))
        << lines.at(4).toStdString();
    EXPECT_EQ(lines.at(5), QStringLiteral("Ohne Zeitplan\t-"));
    EXPECT_EQ(lines.at(6), QStringLiteral("Unmöglich\t-"));
    EXPECT_EQ(lines.at(7), QString());
}
