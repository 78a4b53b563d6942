#include "settings/TBackupFile.h"
#include "settings/TInterval.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace QuarvoTest;

namespace {

// Sets that are due at any time of any day: a daily schedule at midnight on every weekday, last run years ago.
class CliWatch : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString Ini = Dir.filePath(QStringLiteral("Backup.ini"));
    QString Source = Dir.filePath(QStringLiteral("Quelle"));
    QString Dest = Dir.filePath(QStringLiteral("Ziel"));
    QString Temp = Dir.filePath(QStringLiteral("tmp"));

    void SetUp() override
    {
        WriteBytes(Source + QStringLiteral("/Brief.txt"), "Grüße\n");
        QDir().mkpath(Dest);
        QDir().mkpath(Temp);
    }

    void AddSet(const QString &name, bool ask)
    {
        TBackupFile record;
        record.SetFileName(Ini);
        record.SelectSet(name);
        record.SetSourceList({Source + u'/'});
        record.SetSubDirs(true);
        record.SetDestDir(Dest);
        record.SetBackupFilename(name);
        record.SetMaxCount(3);
        record.SetTempDir(Temp);
        record.SetBackupQuery(ask);
        TInterval daily;
        daily.IntervalType = itDaily;
        daily.DailyDays = 0x7f;
        record.SetInterval(daily);
        MakeDue(record, name);
    }

    void MakeDue(const QString &name) const
    {
        TBackupFile record;
        record.SetFileName(Ini);
        MakeDue(record, name);
    }

    static void MakeDue(TBackupFile &record, const QString &name)
    {
        record.SelectSet(name);
        record.SetLastBackup(43831.0); // 01.01.2020 00:00
    }

    QProcess *Start(const QStringList &watchArguments)
    {
        auto *process = new QProcess;
        Processes.emplace_back(process);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), Temp);
        process->setProcessEnvironment(env);
        process->start(CliPath(), QStringList{QStringLiteral("--ini"), Ini, QStringLiteral("watch")} + watchArguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // Reads standard output up to the first row containing Marker; the process may have written a little more.
    static QString ReadUntil(QProcess &process, const QString &marker)
    {
        QString seen;
        for (;;) {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine());
                seen += line;
                if (line.contains(marker))
                    return seen;
            }
            if (!process.waitForReadyRead(60000)) {
                ADD_FAILURE() << "kein \"" << marker.toStdString() << "\" in:\n" << seen.toStdString();
                return seen;
            }
        }
    }

    static QString Finish(QProcess &process)
    {
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QStringList Archives() const { return QDir(Dest).entryList(QDir::Files, QDir::Name); }

    std::vector<std::unique_ptr<QProcess>> Processes;
};

} // namespace

TEST_F(CliWatch, RunsADueSetOnceAndSkipsASetThatAsksFirst)
{
    AddSet(QStringLiteral("Frage"), true);
    AddSet(QStringLiteral("Tag"), false);
    QProcess &watch =
        *Start({QStringLiteral("--passes"), QStringLiteral("3"), QStringLiteral("--interval"), QStringLiteral("0")});
    const QString out = Finish(watch);
    EXPECT_EQ(out.count(QStringLiteral("Backup beendet")), 1) << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("Backupsatz \"Frage\" übersprungen: er soll vor dem Backup nachfragen")), 1)
        << out.toStdString();
    EXPECT_EQ(Archives(), QStringList{QStringLiteral("Tag0000.zip")});
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tqq"), Dest + QStringLiteral("/Tag0000.zip")}), 0);
    // The asking set keeps waiting for a manual run; the one that ran is not due again today.
    TBackupFile record;
    record.SetFileName(Ini);
    EXPECT_EQ(record.LastBackupOf(QStringLiteral("Frage")), 43831.0);
    EXPECT_GT(record.LastBackupOf(QStringLiteral("Tag")), 43831.0);
    EXPECT_TRUE(QDir(Temp).isEmpty());
}

TEST_F(CliWatch, SigtermDuringARunCancelsItAndLeavesTheSeriesAsItWas)
{
    // Many folders with long names: the run writes far more rows than a pipe holds, so while this test reads no
    // further, the run cannot get past its first rows before the signal is pending.
    // Rows of about 550 bytes: the compression alone writes more than twice what the pipe and one read hold.
    const QString longName = QString(250, u'v');
    for (int i = 0; i < 400; ++i)
        WriteBytes(QStringLiteral("%1/%2/%2%3/d.txt").arg(Source, longName).arg(i, 4, 10, QLatin1Char('0')), "x\n");
    AddSet(QStringLiteral("Tag"), false);
    Finish(*Start({QStringLiteral("--passes"), QStringLiteral("1")}));
    ASSERT_EQ(Archives(), QStringList{QStringLiteral("Tag0000.zip")});
    const QByteArray archive = ReadBytes(Dest + QStringLiteral("/Tag0000.zip"));
    MakeDue(QStringLiteral("Tag"));
    QByteArray settings = ReadBytes(Ini);

    QProcess &watch = *Start({});
    ReadUntil(watch, QStringLiteral("(1 Datei(en))"));
    watch.terminate();
    const QString out = Finish(watch);
    EXPECT_TRUE(out.contains(QStringLiteral("Backup wird abgebrochen..."))) << out.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("Zeitplanung beendet (Signal)\n"))) << out.toStdString();
    EXPECT_EQ(Archives(), QStringList{QStringLiteral("Tag0000.zip")});
    EXPECT_EQ(ReadBytes(Dest + QStringLiteral("/Tag0000.zip")), archive);
    // The cancelled run is not the set's last backup; the set only keeps that it was cancelled.
    TBackupFile record;
    record.SetFileName(Ini);
    EXPECT_EQ(record.LastResultOf(QStringLiteral("Tag")), TRunResult::Cancelled);
    EXPECT_EQ(record.LastArchiveOf(QStringLiteral("Tag")), QString());
    const auto withoutRunKeys = [](const QByteArray &ini) {
        return QString::fromLatin1(ini).remove(
            QRegularExpression(QStringLiteral("LAST(RUN|RESULT|RESULTTEXT|ARCHIVE)=[^\r]*\r\n")));
    };
    EXPECT_EQ(withoutRunKeys(ReadBytes(Ini)), withoutRunKeys(settings));
    EXPECT_TRUE(QDir(Temp).isEmpty());
}

TEST_F(CliWatch, ASecondSchedulerOnTheSameSettingsStartsNothing)
{
    AddSet(QStringLiteral("Tag"), false);
    TBackupFile record;
    record.SetFileName(Ini);
    record.SelectSet(QStringLiteral("Tag"));
    const TInterval daily = record.Interval();
    record.SetInterval(DefaultInterval()); // nothing due while the first one starts
    QProcess &first = *Start({QStringLiteral("--interval"), QStringLiteral("3600")});
    ReadUntil(first, QStringLiteral("Zeitplanung ohne Fenster"));
    record.SetInterval(daily);

    const QString refused = Finish(*Start({QStringLiteral("--passes"), QStringLiteral("1")}));
    EXPECT_TRUE(refused.contains(QStringLiteral("führt bereits ein anderes Programm aus"))) << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("Start Backup")));
    EXPECT_TRUE(Archives().isEmpty());

    // The lock ends with its holder; then the next one starts the set.
    first.terminate();
    Finish(first);
    const QString taken = Finish(*Start({QStringLiteral("--passes"), QStringLiteral("1")}));
    EXPECT_EQ(taken.count(QStringLiteral("Backup beendet")), 1) << taken.toStdString();
    EXPECT_EQ(Archives(), QStringList{QStringLiteral("Tag0000.zip")});
}
