/*
 * Judges each backup set's state for display. TSetFacts::Read gathers one set's stored facts.
 * Judge computes the next scheduled time with NextBackupTime and passes both to StateOf, and
 * JudgeAll does this for every set at one shared moment. Worst, Severity and Summary reduce the
 * list to the most serious state and one German line, while Id and Text give a state's name.
 */
#include "schedule/TSetHealth.h"

#include "platform/EQuarvoError.h"
#include "platform/TClock.h"
#include "schedule/IntervalModel.h"
#include "schedule/NextBackupTime.h"
#include "settings/TCustomBackupFile.h"

#include <algorithm>

TSetFacts TSetFacts::Read(const TCustomBackupFile &file, const QString &setName)
{
    TSetFacts facts;
    facts.Interval = file.IntervalOf(setName);
    try {
        facts.LastBackup = file.LastBackupOf(setName);
    } catch (const EQuarvoError &) {
        // Never backed up, or a date the program cannot read: the same to the judgement.
    }
    facts.LastRun = file.LastRunOf(setName);
    facts.LastResult = file.LastResultOf(setName);
    facts.LastResultText = file.LastResultTextOf(setName);
    facts.LastArchive = file.LastArchiveOf(setName);
    return facts;
}

namespace SetHealth {

namespace {

// The same schedule test as CanAutoBackup, without its source and destination checks.
bool IsScheduled(const TInterval &interval)
{
    return interval.IntervalType != itNone && IsIntervalValid(interval);
}

// States are tested in the enum's order, so the first match is also the most serious one.
TSetState StateOf(const TSetFacts &facts, const std::optional<TDateTime> &nextRun, bool autoBackup, TDateTime now)
{
    // A failed or cancelled last run outranks everything, even a schedule that is on time.
    if (facts.LastResult == TRunResult::Failed || facts.LastResult == TRunResult::Cancelled)
        return TSetState::Failed;
    // Overdue needs a last backup. A scheduled set that was never backed up falls through to Never
    // below.
    if (nextRun && facts.LastBackup) {
        const TDateTime late = now - *nextRun;
        // With automatic backups on, a missed time is made up at start, so only more than Grace
        // (one hour) late counts. For example, with a time of 10:00, now at 10:30 is not overdue
        // but 11:01 is. With them off, reaching the time is enough.
        if (autoBackup ? late > Grace : late >= 0)
            return TSetState::Overdue;
    }
    // Never applies only to a set with a valid schedule. An unscheduled set without a backup is
    // judged by its last result, or ends as Manual.
    if (IsScheduled(facts.Interval) && !facts.LastBackup)
        return TSetState::Never;
    if (facts.LastResult == TRunResult::Warnings)
        return TSetState::Warnings;
    // A file of the earlier program knows only the last backup.
    if (facts.LastResult == TRunResult::Success || facts.LastBackup)
        return TSetState::Ok;
    return TSetState::Manual;
}

} // namespace

TSetHealth Judge(const QString &name, const TSetFacts &facts, bool autoBackup, TDateTime now)
{
    TSetHealth health;
    health.Name = name;
    health.Facts = facts;
    // Without a valid schedule NextRun stays empty, so the set can never be Overdue.
    if (IsScheduled(facts.Interval)) {
        try {
            health.NextRun = NextBackupTime(facts.Interval, facts.LastBackup, now);
        } catch (const EQuarvoError &) {
            // No occurrence within 1000 days: nothing is due.
        }
    }
    health.State = StateOf(facts, health.NextRun, autoBackup, now);
    return health;
}

std::vector<TSetHealth> JudgeAll(const TCustomBackupFile &file, bool autoBackup, const TClock &clock)
{
    const TDateTime now = clock.Now();
    std::vector<TSetHealth> sets;
    // now is read once, so every set is judged at the same moment.
    for (const QString &name : file.SetNameList())
        sets.push_back(Judge(name, TSetFacts::Read(file, name), autoBackup, now));
    return sets;
}

int Severity(TSetState state)
{
    switch (state) {
    case TSetState::Failed:
    case TSetState::Overdue:
        return 2;
    case TSetState::Never:
    case TSetState::Warnings:
        return 1;
    case TSetState::Ok:
    case TSetState::Manual:
        break;
    }
    // Ok and Manual fall out of the switch and give 0.
    return 0;
}

TSetState Worst(const std::vector<TSetHealth> &sets)
{
    // The search starts at Manual, the last enumerator, and std::min keeps the earlier one, since
    // enum order is precedence. An empty list stays Manual.
    TSetState worst = TSetState::Manual;
    for (const TSetHealth &set : sets)
        worst = std::min(worst, set.State);
    return worst;
}

QString Id(TSetState state)
{
    switch (state) {
    case TSetState::Failed:
        return QStringLiteral("failed");
    case TSetState::Overdue:
        return QStringLiteral("overdue");
    case TSetState::Never:
        return QStringLiteral("never");
    case TSetState::Warnings:
        return QStringLiteral("warnings");
    case TSetState::Ok:
        return QStringLiteral("ok");
    case TSetState::Manual:
        // Manual leaves the switch, so the function returns a value on every path.
        break;
    }
    return QStringLiteral("manual");
}

QString Text(TSetState state)
{
    switch (state) {
    case TSetState::Failed:
        return QStringLiteral("fehlgeschlagen");
    case TSetState::Overdue:
        return QStringLiteral("überfällig");
    case TSetState::Never:
        return QStringLiteral("nie gesichert");
    case TSetState::Warnings:
        return QStringLiteral("Warnungen");
    case TSetState::Ok:
        return QStringLiteral("OK");
    case TSetState::Manual:
        break;
    }
    return QStringLiteral("manuell");
}

QString Summary(const std::vector<TSetHealth> &sets)
{
    const TSetState worst = Worst(sets);
    // Ok and Manual, both of severity 0, give an empty line.
    if (Severity(worst) == 0)
        return {};
    QStringList names;
    for (const TSetHealth &set : sets) {
        // Only sets that share the worst state are named or counted. For example, one failed set
        // and two overdue ones give the single-set "fehlgeschlagen" line.
        if (set.State == worst)
            names.append(set.Name);
    }
    const bool one = names.size() == 1;
    const QString name = names.value(0);
    const QString count = QString::number(names.size());
    switch (worst) {
    case TSetState::Failed:
        return one ? QStringLiteral("Letztes Backup von \"%1\" fehlgeschlagen").arg(name)
                   : QStringLiteral("Letztes Backup von %1 Sätzen fehlgeschlagen").arg(count);
    case TSetState::Overdue:
        return one ? QStringLiteral("Backup von \"%1\" überfällig").arg(name)
                   : QStringLiteral("%1 Sätze überfällig").arg(count);
    case TSetState::Never:
        return one ? QStringLiteral("\"%1\" wurde noch nie gesichert").arg(name)
                   : QStringLiteral("%1 Sätze wurden noch nie gesichert").arg(count);
    // Only Warnings reaches this branch: Never and the severity-2 states are handled above, and
    // severity 0 has already returned.
    default:
        return one ? QStringLiteral("Letztes Backup von \"%1\" mit Warnungen").arg(name)
                   : QStringLiteral("Letztes Backup von %1 Sätzen mit Warnungen").arg(count);
    }
}

} // namespace SetHealth
