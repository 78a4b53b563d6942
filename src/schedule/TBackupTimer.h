#pragma once

#include <QString>

class TArchiveEngineState;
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

private:
    // Steps 1 to 3 for every set; returns how many runs were started.
    int StartDueSets();
    bool IsDue(const QString &name) const;
    // Makes the set current and runs it, asking first when the set wants that; true when it was started.
    bool StartSet(const QString &name);

    TSchedulerHost &FHost;
    const TArchiveEngineState &FEngine;
    const TClock &FClock;
    bool FExitRequested = false;
};
