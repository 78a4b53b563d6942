/*
 * Checks TSetHealth, which judges one backup set from its facts against now and the
 * automatic-backup switch. The facts are its schedule, last backup and last run result. Judge
 * yields one state per set and, with a schedule, the next run time. Worst, Severity and Summary
 * then rank a list of judgements. The last test reads a settings file in the earlier program's
 * format, adds results through the file and checks JudgeAll over every set.
 */
#include "SchedulerFakes.h"
#include "SchedulerTestData.h"
#include "schedule/TSetHealth.h"
#include "settings/TIniFileSave.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using DateTime::Encode;
using namespace QuarvoTest;

namespace {

// 7 December 2026, a Monday; the set is due daily at 09:30.
const TInterval Daily = DailyAt(9, 30);
// Five seconds after the previous day's 09:30, so the next scheduled time is the reference day's
// 09:30.
const TDateTime BeforeYesterdaysRun = Encode(2026, 12, 6, 9, 30, 5);

// Only the fields under test are set; the rest keep TSetFacts defaults.
TSetFacts Facts(TInterval interval, std::optional<TDateTime> lastBackup, std::optional<TRunResult> result)
{
    TSetFacts facts;
    facts.Interval = interval;
    facts.LastBackup = lastBackup;
    facts.LastResult = result;
    return facts;
}

} // namespace

TEST(SetHealth, EveryStateAndItsEdges)
{
    const TInterval none = DefaultInterval();
    // The rows show a precedence. A failed or cancelled last run gives Failed before anything
    // else; overdue comes next, then warnings. With no result, the last backup alone decides. With
    // neither a result nor a last backup, a scheduled set is Never and an unscheduled one Manual.
    // A set without a schedule is never judged overdue.
    struct Case
    {
        const char *What;
        TSetFacts Facts;
        bool AutoBackup;
        TDateTime Now;
        TSetState Expected;
    };
    const TDateTime today = Encode(2026, 12, 7, 12, 0);
    // With automatic backups on, a set is overdue only after an hour past its next time, and
    // exactly one hour still counts as on time. With them off, it is overdue from its time itself.
    const Case cases[] = {
        {"failed", Facts(Daily, BeforeYesterdaysRun, TRunResult::Failed), true, today, TSetState::Failed},
        {"cancelled", Facts(Daily, BeforeYesterdaysRun, TRunResult::Cancelled), true, today, TSetState::Failed},
        {"failed by hand, no schedule", Facts(none, std::nullopt, TRunResult::Failed), true, today, TSetState::Failed},
        {"failed before it ever succeeded", Facts(Daily, std::nullopt, TRunResult::Failed), true, today,
         TSetState::Failed},
        {"failed, then succeeded", Facts(Daily, Encode(2026, 12, 7, 9, 30, 4), TRunResult::Success), true, today,
         TSetState::Ok},
        // Yesterday's backup makes today 09:30 the next time; the hour of grace ends at 10:30.
        {"in the hour of grace", Facts(Daily, BeforeYesterdaysRun, TRunResult::Success), true,
         Encode(2026, 12, 7, 10, 29, 59), TSetState::Ok},
        {"exactly an hour late", Facts(Daily, BeforeYesterdaysRun, TRunResult::Success), true,
         Encode(2026, 12, 7, 10, 30, 0), TSetState::Ok},
        {"just after the hour of grace", Facts(Daily, BeforeYesterdaysRun, TRunResult::Success), true,
         Encode(2026, 12, 7, 10, 30, 1), TSetState::Overdue},
        {"MANU, before its time", Facts(Daily, BeforeYesterdaysRun, TRunResult::Success), false,
         Encode(2026, 12, 7, 9, 29, 59), TSetState::Ok},
        {"MANU, at its time", Facts(Daily, BeforeYesterdaysRun, TRunResult::Success), false,
         Encode(2026, 12, 7, 9, 30, 0), TSetState::Overdue},
        {"AUTO, at its time", Facts(Daily, BeforeYesterdaysRun, TRunResult::Success), true,
         Encode(2026, 12, 7, 9, 30, 0), TSetState::Ok},
        {"overdue outweighs warnings", Facts(Daily, Encode(2026, 12, 4, 9, 30, 5), TRunResult::Warnings), true, today,
         TSetState::Overdue},
        {"failed outweighs overdue", Facts(Daily, Encode(2026, 12, 4, 9, 30, 5), TRunResult::Failed), true, today,
         TSetState::Failed},
        {"never backed up", Facts(Daily, std::nullopt, std::nullopt), true, today, TSetState::Never},
        {"never backed up, MANU", Facts(Daily, std::nullopt, std::nullopt), false, today, TSetState::Never},
        {"warnings", Facts(Daily, Encode(2026, 12, 7, 9, 30, 4), TRunResult::Warnings), true, today,
         TSetState::Warnings},
        {"warnings, no schedule", Facts(none, Encode(2026, 1, 1, 8, 0), TRunResult::Warnings), true, today,
         TSetState::Warnings},
        {"earlier program's file, backed up", Facts(Daily, Encode(2026, 12, 7, 9, 30, 4), std::nullopt), true, today,
         TSetState::Ok},
        {"earlier program's file, late", Facts(Daily, Encode(2026, 12, 1, 9, 30, 4), std::nullopt), true, today,
         TSetState::Overdue},
        {"earlier program's file, no schedule", Facts(none, Encode(2020, 1, 1, 8, 0), std::nullopt), true, today,
         TSetState::Ok},
        {"no schedule, succeeded long ago", Facts(none, Encode(2020, 1, 1, 8, 0), TRunResult::Success), false, today,
         TSetState::Ok},
        {"manual", Facts(none, std::nullopt, std::nullopt), false, today, TSetState::Manual},
    };
    for (const Case &c : cases) {
        // States are compared through their Id strings, so a failure prints readable names.
        const TSetHealth health = SetHealth::Judge(QStringLiteral("Daten"), c.Facts, c.AutoBackup, c.Now);
        EXPECT_EQ(SetHealth::Id(health.State), SetHealth::Id(c.Expected)) << c.What;
    }
}

TEST(SetHealth, NextRunIsTheScheduledTimeAfterTheLastBackup)
{
    // NextRun counts from the last backup, not from now: it stays at the missed 09:30 although the
    // judgement is made at noon.
    const TSetHealth late = SetHealth::Judge(QStringLiteral("Daten"), Facts(Daily, BeforeYesterdaysRun, {}), true,
                                             Encode(2026, 12, 7, 12, 0));
    ASSERT_TRUE(late.NextRun);
    EXPECT_EQ(DateTime::FormatTimestamp(*late.NextRun), QStringLiteral("07.12.2026 09:30:00"));
    const TSetHealth manual =
        SetHealth::Judge(QStringLiteral("Daten"), Facts(DefaultInterval(), {}, {}), true, Encode(2026, 12, 7, 12, 0));
    // Without a schedule there is no next run at all.
    EXPECT_FALSE(manual.NextRun);
}

TEST(SetHealth, TheWorstStateNamesItsSets)
{
    // Builds judgements that carry only a name and a state, which is all these rows vary.
    const auto sets = [](std::initializer_list<std::pair<const char *, TSetState>> states) {
        std::vector<TSetHealth> result;
        for (const auto &[name, state] : states)
            result.push_back({.Name = QString::fromUtf8(name), .Facts = {}, .State = state, .NextRun = {}});
        return result;
    };
    using S = TSetState;
    // Severity groups states: Ok and Manual give 0, Warnings and Never 1, Overdue and Failed 2.
    // The summary speaks only of the worst state, ranking Never above Warnings, Overdue above
    // Never and Failed above Overdue. It names a single such set in quotes and counts several.
    const struct
    {
        std::vector<TSetHealth> Sets;
        QString Summary;
        int Severity;
    } cases[] = {
        {sets({}), QString(), 0},
        {sets({{"A", S::Ok}, {"B", S::Manual}}), QString(), 0},
        {sets({{"A", S::Ok}, {"Daten", S::Warnings}}), QStringLiteral("Letztes Backup von \"Daten\" mit Warnungen"), 1},
        {sets({{"A", S::Warnings}, {"B", S::Warnings}}), QStringLiteral("Letztes Backup von 2 Sätzen mit Warnungen"),
         1},
        {sets({{"A", S::Warnings}, {"Neu", S::Never}}), QStringLiteral("\"Neu\" wurde noch nie gesichert"), 1},
        {sets({{"A", S::Overdue}, {"B", S::Never}, {"C", S::Overdue}}), QStringLiteral("2 Sätze überfällig"), 2},
        {sets({{"A", S::Overdue}, {"Fotos", S::Never}}), QStringLiteral("Backup von \"A\" überfällig"), 2},
        {sets({{"A", S::Overdue}, {"Daten", S::Failed}}), QStringLiteral("Letztes Backup von \"Daten\" fehlgeschlagen"),
         2},
        {sets({{"A", S::Failed}, {"B", S::Failed}}), QStringLiteral("Letztes Backup von 2 Sätzen fehlgeschlagen"), 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SetHealth::Summary(c.Sets), c.Summary);
        EXPECT_EQ(SetHealth::Severity(SetHealth::Worst(c.Sets)), c.Severity) << c.Summary.toStdString();
    }
}

TEST(SetHealth, ReadsAFileOfTheEarlierProgramAndTheNewKeys)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Backup.ini"));
    // The fixture is copied into a temporary directory, so the writes below change only the copy.
    WriteBytes(ini, ReadBytes(SourcePath(QStringLiteral("tests/data/settings/Backup.ini"))));
    TBackupFile file;
    file.SetFileName(ini);
    TFakeClock clock;
    // A fixed clock makes the judgement of the fixture's sets repeatable.
    clock.Value = Encode(2009, 1, 6, 12, 0);
    const auto states = [&] {
        QStringList result;
        for (const TSetHealth &set : SetHealth::JudgeAll(file, true, clock))
            result.append(set.Name + u'=' + SetHealth::Id(set.State));
        return result.join(u' ');
    };
    EXPECT_EQ(states(), QStringLiteral("Default=ok Dokumente für Jörg=manual Fotos Süd=manual"));

    // Recording a failed run turns the set to failed. It stores the time and the message, which
    // TSetFacts::Read returns.
    file.SetLastRunOf(QStringLiteral("Fotos Süd"), Encode(2009, 1, 6, 11, 0), TRunResult::Failed,
                      QStringLiteral("Zielverzeichnis \"\\\\server\\sicherung\\fotos\" existiert nicht"), QString());
    EXPECT_EQ(states(), QStringLiteral("Default=ok Dokumente für Jörg=manual Fotos Süd=failed"));
    const TSetFacts facts = TSetFacts::Read(file, QStringLiteral("Fotos Süd"));
    EXPECT_EQ(DateTime::FormatTimestamp(facts.LastRun.value_or(0)), QStringLiteral("06.01.2009 11:00:00"));
    EXPECT_EQ(facts.LastResultText, QStringLiteral("Zielverzeichnis \"\\\\server\\sicherung\\fotos\" existiert nicht"));

    // A result this program does not know reads as none; the set falls back to what the earlier program knew.
    file.SelectSet(QStringLiteral("Default"));
    file.SetLastRunOf(QStringLiteral("Default"), Encode(2009, 1, 5, 14, 30), TRunResult::Success, {}, {});
    EXPECT_EQ(file.LastResultOf(QStringLiteral("Default")), TRunResult::Success);
    TIniFileSave raw;
    raw.SetFileName(ini);
    // Writes a result value directly through the ini layer, bypassing TBackupFile. The next read
    // through the file maps it to no result.
    raw.WriteSectionString(QStringLiteral("Default"), QStringLiteral("LASTRESULT"), QStringLiteral("7"));
    EXPECT_EQ(file.LastResultOf(QStringLiteral("Default")), std::nullopt);
    // Without a result, the set is judged on its last backup alone and is still ok at this time.
    EXPECT_EQ(states(), QStringLiteral("Default=ok Dokumente für Jörg=manual Fotos Süd=failed"));
    // Four days without the weekly backup of the earlier program's set, with the program running.
    clock.Value = Encode(2009, 1, 7, 13, 0, 1);
    // Moving the clock on makes the same set overdue, judged from its last backup with automatic
    // backups on.
    EXPECT_EQ(states(), QStringLiteral("Default=overdue Dokumente für Jörg=manual Fotos Süd=failed"));
}
