#include "engine/TBackupLog.h"

TBackupLog::TBackupLog(const TClock *clock)
    : FClock(clock)
{}
