/*
 * Keeps the program's arguments and finds switches in them by substring search. Apply then hides
 * the window, runs a named set and requests the exit after the next pass, in that order.
 */
#include "schedule/TCommandLine.h"

#include "schedule/TBackupTimer.h"
#include "schedule/TSchedulerHost.h"
#include "settings/TCustomBackupFile.h"

TCommandLine::TCommandLine(QStringList arguments)
    : FArguments(std::move(arguments))
{}

TSwitch TCommandLine::FindSwitch(const QString &switchText) const
{
    TSwitch result;
    // Index 0 is the program itself and is skipped. Matching is by containment, so "-s" also
    // matches "--sync". The value is simply the next argument, whatever it is.
    for (qsizetype i = 1; i < FArguments.size(); ++i) {
        if (!FArguments.at(i).contains(switchText, Qt::CaseSensitive))
            continue;
        result.Found = true;
        if (i + 1 < FArguments.size()) {
            result.HasValue = true;
            result.Value = FArguments.at(i + 1);
        }
        break;
    }
    return result;
}

void TCommandLine::Apply(TSchedulerHost &host, TBackupTimer &timer) const
{
    host.SetHidden(FindSwitch(QStringLiteral("-h")).Found);

    const TSwitch set = FindSwitch(QStringLiteral("-s"));
    // The set runs only when a non-empty name follows the switch and the file has a set of that
    // name.
    if (set.Found && set.HasValue && !set.Value.isEmpty() && host.BackupFile().SetExists(set.Value)) {
        host.SelectSet(set.Value);
        host.RunBackup(true);
    }

    if (FindSwitch(QStringLiteral("-c")).Found)
        timer.SetExitRequested(true);
}
