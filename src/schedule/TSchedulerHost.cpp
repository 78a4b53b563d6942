#include "schedule/TSchedulerHost.h"

#include "settings/TCustomBackupFile.h"

void TSchedulerHost::SelectSet(const QString &name)
{
    BackupFile().SelectSet(name);
}
