#include "schedule/TBackupTimer.h"

#include "schedule/TSchedulerHost.h"

TBackupTimer::TBackupTimer(TSchedulerHost &host, const TArchiveEngineState &engine, const TClock &clock)
    : FHost(host)
    , FEngine(engine)
    , FClock(clock)
{}

void TBackupTimer::TimerBackupTimer()
{
    FHost.ProcessMessages();
}
