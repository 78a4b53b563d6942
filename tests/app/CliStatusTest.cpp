/*
 * Checks the status command of the console program against a settings file that the fixture writes
 * through TBackupFile, with six sets each in a different state. Each test starts the program as a
 * separate process via RunCli and compares standard output, standard error and exit status. The
 * expected next run times come from NextBackupTime with the fixture's Now, so text and JSON must
 * agree with the scheduler. The exit status follows the worst state: 0 when fine, 1 for warnings
 * or never backed up, 2 for failed or overdue, 3 when a set or the settings file is missing.
 */
#include "platform/TClock.h"
#include "schedule/NextBackupTime.h"
#include "settings/TBackupFile.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace QuarvoTest;

namespace {

struct Result
{
    int Status = -1;
    QString Out;
    QString Err;
};

// Starts the console program at CliPath() and waits up to 30 seconds. A timeout is recorded as a
// test failure, yet the status and output read at that moment are still returned.
Result RunCli(const QStringList &arguments)
{
    QProcess process;
    process.start(CliPath(), arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A settings file with one set in each state. The program reads the real clock, so every time lies hours away
// from now: the judgement cannot change while the test runs.
class CliStatus : public ::testing::Test
{
protected:
    // Dir is declared before Ini, so it already exists when Ini takes its path from it.
    QTemporaryDir Dir;
    QString Ini = Dir.filePath(QStringLiteral("Backup.ini"));
    TBackupFile File;
    // Whole seconds, as the file keeps them.
    TDateTime Now = std::floor(TSystemClock().Now() * DateTime::SecondsPerDay) / DateTime::SecondsPerDay;
    TDateTime LastRun = DateTime::Encode(2026, 3, 1, 8, 15, 0);
    TInterval Daily;

    void SetUp() override
    {
        Daily.IntervalType = itDaily;
        Daily.DailyDays = 0x7F;
        // 0.25 days is six hours ahead of Now, since TDateTime counts days.
        Daily.Time = DateTime::TimeOf(Now + 0.25);
        File.SetFileName(Ini);
        // Gut: last backup 60 seconds ago and a successful run, so OK. Kaputt: backup half a day
        // ago and a failed run. Vergessen: last backup three days ago on a daily interval, so
        // overdue. Neu: never backed up. Warnung and Von Hand use DefaultInterval and show no next
        // run.
        Add(QStringLiteral("Gut"), Daily, Now - 60.0 / DateTime::SecondsPerDay);
        File.SetLastRunOf(QStringLiteral("Gut"), LastRun, TRunResult::Success, {},
                          QStringLiteral("/media/s/B0001.zip"));
        Add(QStringLiteral("Warnung"), DefaultInterval(), LastRun);
        File.SetLastRunOf(QStringLiteral("Warnung"), LastRun, TRunResult::Warnings,
                          QStringLiteral("Quellobjekt \"/home/anna/Alt\" existiert nicht"),
                          QStringLiteral("/media/s/W0003.zip"));
        Add(QStringLiteral("Kaputt"), Daily, Now - 0.5);
        File.SetLastRunOf(QStringLiteral("Kaputt"), LastRun, TRunResult::Failed,
                          QStringLiteral("Zielverzeichnis \"/media/weg\" existiert nicht"), {});
        Add(QStringLiteral("Vergessen"), Daily, Now - 3);
        Add(QStringLiteral("Neu"), Daily, std::nullopt);
        Add(QStringLiteral("Von Hand"), DefaultInterval(), std::nullopt);
    }

    // Gives the selected set its interval and a destination, and a last backup time only when one
    // is passed; std::nullopt leaves the set never backed up.
    void Add(const QString &name, const TInterval &interval, std::optional<TDateTime> lastBackup)
    {
        File.SelectSet(name);
        File.SetInterval(interval);
        File.SetDestDir(QStringLiteral("/media/s"));
        if (lastBackup)
            File.SetLastBackup(*lastBackup);
    }

    // The expected next run, from the same scheduler function and the fixture's Now, in the
    // program's timestamp format.
    QString Next(const QString &name) const { return DateTime::FormatTimestamp(NextBackupTime(File, name, Now)); }
};

} // namespace

TEST_F(CliStatus, OneLinePerSetAndTheWorstStateAsExitStatus)
{
    const QByteArray before = ReadBytes(Ini);
    // The full listing is tab separated: name, state, last run, next run, message. The whole call
    // ends with 2, the worst state among the sets.
    const Result r = RunCli({QStringLiteral("--ini"), Ini, QStringLiteral("status")});
    EXPECT_EQ(r.Status, 2) << r.Err.toStdString();
    const QString run = QStringLiteral("01.03.2026 08:15:00");
    const QStringList expected{
        QStringLiteral("Gut\tOK\t%1\t%2\t").arg(run, Next(QStringLiteral("Gut"))),
        QStringLiteral("Warnung\tWarnungen\t%1\t-\tQuellobjekt \"/home/anna/Alt\" existiert nicht").arg(run),
        QStringLiteral("Kaputt\tfehlgeschlagen\t%1\t%2\tZielverzeichnis \"/media/weg\" existiert nicht")
            .arg(run, Next(QStringLiteral("Kaputt"))),
        QStringLiteral("Vergessen\tüberfällig\t-\t%1\t").arg(Next(QStringLiteral("Vergessen"))),
        QStringLiteral("Neu\tnie gesichert\t-\t%1\t").arg(Next(QStringLiteral("Neu"))),
        QStringLiteral("Von Hand\tmanuell\t-\t-\t"),
    };
    EXPECT_EQ(r.Out, expected.join(u'\n') + u'\n');
    // Looking does not change the settings.
    EXPECT_EQ(ReadBytes(Ini), before);

    // One set: its own state decides the exit status.
    const struct
    {
        const char *Set;
        int Status;
    } sets[] = {{"Gut", 0}, {"Warnung", 1}, {"Neu", 1}, {"Kaputt", 2}, {"Vergessen", 2}, {"Von Hand", 0}};
    // A call for one set prints exactly one line and exits with that set's own state.
    for (const auto &c : sets) {
        const Result one = RunCli({QStringLiteral("--ini"), Ini, QStringLiteral("status"), QString::fromUtf8(c.Set)});
        EXPECT_EQ(one.Status, c.Status) << c.Set;
        EXPECT_TRUE(one.Out.startsWith(QString::fromUtf8(c.Set) + u'\t')) << one.Out.toStdString();
        EXPECT_EQ(one.Out.count(u'\n'), 1) << c.Set;
    }
}

TEST_F(CliStatus, JsonForMonitoring)
{
    // The same sets in JSON under 'sets', in the same order, with English state names; the exit
    // status is again 2.
    const Result r = RunCli({QStringLiteral("status"), QStringLiteral("--json"), QStringLiteral("--ini"), Ini});
    EXPECT_EQ(r.Status, 2) << r.Err.toStdString();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(r.Out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.Out.toStdString();
    const QJsonArray sets = document.object().value(QStringLiteral("sets")).toArray();
    ASSERT_EQ(sets.size(), 6);
    QStringList states;
    for (const QJsonValue &set : sets)
        states.append(set[QStringLiteral("name")].toString() + u'=' + set[QStringLiteral("state")].toString());
    EXPECT_EQ(states.join(u' '), QStringLiteral("Gut=ok Warnung=warnings Kaputt=failed Vergessen=overdue Neu=never "
                                                "Von Hand=manual"));

    // Times in ISO 8601 with the offset (the tests run in Berlin: winter time in March), or null.
    const QJsonObject warning = sets[1].toObject();
    EXPECT_EQ(warning[QStringLiteral("lastRun")].toString(), QStringLiteral("2026-03-01T08:15:00+01:00"));
    EXPECT_EQ(warning[QStringLiteral("lastResult")].toInt(-1), 1);
    EXPECT_EQ(warning[QStringLiteral("lastSuccess")].toString(), QStringLiteral("2026-03-01T08:15:00+01:00"));
    EXPECT_TRUE(warning[QStringLiteral("nextRun")].isNull());
    EXPECT_EQ(warning[QStringLiteral("archive")].toString(), QStringLiteral("/media/s/W0003.zip"));
    EXPECT_EQ(warning[QStringLiteral("message")].toString(),
              QStringLiteral("Quellobjekt \"/home/anna/Alt\" existiert nicht"));
    const QJsonObject manual = sets[5].toObject();
    for (const char *key : {"lastRun", "lastResult", "lastSuccess", "nextRun", "archive", "message"})
        EXPECT_TRUE(manual[QString::fromUtf8(key)].isNull()) << key;
    const QString nextRun = sets[0][QStringLiteral("nextRun")].toString();
    // nextRun is compared as seconds since the epoch, not as text.
    EXPECT_EQ(QDateTime::fromString(nextRun, Qt::ISODate).toSecsSinceEpoch(),
              DateTime::ToQDateTime(NextBackupTime(File, QStringLiteral("Gut"), Now)).toSecsSinceEpoch())
        << nextRun.toStdString();
}

TEST_F(CliStatus, WhatCannotBeJudgedEndsWithThree)
{
    // A missing set or a missing settings file cannot be judged and ends with 3; looking must not
    // create the missing file.
    Result r = RunCli({QStringLiteral("--ini"), Ini, QStringLiteral("status"), QStringLiteral("Fehlt")});
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Err, QStringLiteral("Den Satz \"Fehlt\" gibt es nicht.\n"));
    EXPECT_EQ(r.Out, QString());
    r = RunCli({QStringLiteral("--ini"), Dir.filePath(QStringLiteral("keine.ini")), QStringLiteral("status")});
    EXPECT_EQ(r.Status, 3);
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("keine.ini"))));
    // Everything judged fine: 0, also with sets that are not judged.
    QFile::remove(Ini);
    TBackupFile fresh;
    fresh.SetFileName(Ini);
    fresh.SelectSet(QStringLiteral("Von Hand"));
    fresh.SetDestDir(QStringLiteral("/media/s"));
    r = RunCli({QStringLiteral("--ini"), Ini, QStringLiteral("status"), QStringLiteral("--json")});
    EXPECT_EQ(r.Status, 0) << r.Out.toStdString();
}
