#pragma once

#include "platform/TDateTime.h"
#include "settings/TInterval.h"
#include "settings/TRunResult.h"

#include <QString>
#include <optional>
#include <vector>

class TClock;
class TCustomBackupFile;

// The state of a backup set at a glance, most serious first: the order is the precedence of the judgement.
enum class TSetState {
    Failed,   // its last run failed or was cancelled
    Overdue,  // a scheduled backup did not happen
    Never,    // scheduled, but never backed up
    Warnings, // its last run ended with warnings
    Ok,       // backed up, nothing to tell
    Manual,   // no schedule and never run: not judged
};

// What the judgement reads of one set.
struct TSetFacts
{
    TInterval Interval;
    std::optional<TDateTime> LastBackup; // LASTBACKUP: the last run that put an archive in place
    std::optional<TDateTime> LastRun;
    std::optional<TRunResult> LastResult; // none in a file of the earlier program
    QString LastResultText;
    QString LastArchive;

    // Reads the set's keys; missing or unreadable values are none.
    static TSetFacts Read(const TCustomBackupFile &file, const QString &setName);
};

// One set judged at one moment.
struct TSetHealth
{
    QString Name;
    TSetFacts Facts;
    TSetState State = TSetState::Manual;
    std::optional<TDateTime> NextRun; // the next scheduled backup; none without a schedule
};

namespace SetHealth {

// A missed scheduled backup is made up at the program's start; one that is more than this late did not happen.
constexpr double Grace = 1.0 / 24.0;

// The state of a set, from its facts alone. With automatic backups off (MANU) nothing makes a missed time up, so
// a scheduled set is overdue as soon as its time has come.
TSetHealth Judge(const QString &name, const TSetFacts &facts, bool autoBackup, TDateTime now);
// Every set of the file in file order.
std::vector<TSetHealth> JudgeAll(const TCustomBackupFile &file, bool autoBackup, const TClock &clock);

// Whether the state is reason to act: failed or overdue (2), warnings or never backed up (1), or not (0).
int Severity(TSetState state);
// The most serious state among the sets, Manual when there are none to judge.
TSetState Worst(const std::vector<TSetHealth> &sets);

// "ok", "warnings", "failed", "overdue", "never", "manual".
QString Id(TSetState state);
// "OK", "Warnungen", "fehlgeschlagen", "überfällig", "nie gesichert", "manuell".
QString Text(TSetState state);
// One German line naming the most serious state, e.g. "2 Sätze überfällig" or
// "Letztes Backup von "Daten" fehlgeschlagen"; empty when every judged set is ok.
QString Summary(const std::vector<TSetHealth> &sets);

} // namespace SetHealth
