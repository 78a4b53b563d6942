#pragma once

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
    TSchedulerHost &FHost;
    const TArchiveEngineState &FEngine;
    const TClock &FClock;
    bool FExitRequested = false;
};
