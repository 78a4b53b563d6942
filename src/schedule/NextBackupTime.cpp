#include "schedule/NextBackupTime.h"

#include "platform/TClock.h"
#include "schedule/IntervalModel.h"
#include "settings/TCustomBackupFile.h"

TDateTime NextBackupTime(const TCustomBackupFile &file, const QString &setName, TDateTime now)
{
    return NextIntervalTime(file.IntervalOf(setName), now);
}

TDateTime NextBackupTime(const TCustomBackupFile &file, const QString &setName, const TClock &clock)
{
    return NextBackupTime(file, setName, clock.Now());
}

bool CanAutoBackup(const TCustomBackupFile &, const QString &)
{
    return false;
}
