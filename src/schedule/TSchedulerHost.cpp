/*
 * Default behaviour: SelectSet forwards to the current record, and Notice shows an information box
 * with OK only.
 */
#include "schedule/TSchedulerHost.h"

#include "platform/TUserPrompts.h"
#include "settings/TCustomBackupFile.h"

void TSchedulerHost::SelectSet(const QString &name)
{
    BackupFile().SelectSet(name);
}

void TSchedulerHost::Notice(const QString &text)
{
    Prompts().Show({TPromptKind::Information, text, pbOK, 0, pbOK});
}
