#pragma once

#include "platform/TDateTime.h"

#include <QHash>
#include <QString>

class TArchiveEngineState;
class TSettingsLock;
class TClock;
class TSchedulerHost;

// The scheduling pass that TimerBackup runs every 5 seconds: starts every due set, one after the other, then
// shuts the computer down or ends the program when asked to.
class TBackupTimer
{
public:
    TBackupTimer(TSchedulerHost &host, const TArchiveEngineState &engine, const TClock &clock);

    // One pass. Failures are shown through the host's prompts, never thrown.
    void TimerBackupTimer();

    // End the program after the next pass that gets past its start ("-c"). The close query lets the window close
    // without asking while this is set.
    bool ExitRequested() const { return FExitRequested; }
    void SetExitRequested(bool value) { FExitRequested = value; }

    // Only the holder of the settings file's lock starts sets; without a lock every pass may.
    void SetLock(TSettingsLock *lock) { FLock = lock; }

private:
    // Steps 1 to 3 for every set; returns how many runs were started.
    int StartDueSets();
    bool IsDue(const QString &name) const;
    // Makes the set current and runs it, asking first when the set wants that; true when it was started.
    bool StartSet(const QString &name, TDateTime due);
    // Takes or keeps the settings file's lock; tells once when another scheduler holds it.
    bool HoldsLock();

    TSchedulerHost &FHost;
    const TArchiveEngineState &FEngine;
    const TClock &FClock;
    bool FExitRequested = false;
    TSettingsLock *FLock = nullptr;
    bool FLockNoticeShown = false;
    // Sets skipped because nobody can answer their question, with the time they were due: told once per time.
    QHash<QString, TDateTime> FSkippedQuestions;
};
