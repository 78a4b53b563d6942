/*
 * Adapts the main window to TSchedulerHost and TArchiveEngineState, passing nearly every call to
 * the member of TMainForm with the same name and keeping no state of its own. Three calls differ.
 * ProcessMessages runs pending Qt events, SetStatusAutoShutdown sets the status form's check box,
 * and CloseMainWindow calls the form's close. The form must outlive this host.
 */
#include "ui/main/TMainSchedulerHost.h"

#include "ui/main/TMainForm.h"
#include "ui/main/TStatusForm.h"

#include <QCoreApplication>

TMainSchedulerHost::TMainSchedulerHost(TMainForm &form)
    : FForm(form)
{}

TCustomBackupFile &TMainSchedulerHost::BackupFile()
{
    return FForm.BackupFile();
}

TUserPrompts &TMainSchedulerHost::Prompts()
{
    return FForm.Prompts();
}

void TMainSchedulerHost::ProcessMessages()
{
    // Handlers of the window, queued signals among them, may run before this returns.
    QCoreApplication::processEvents();
}

bool TMainSchedulerHost::AutoBackup() const
{
    return FForm.AutoBackup();
}

void TMainSchedulerHost::SetAutoBackup(bool on)
{
    FForm.SetAutoBackup(on);
}

void TMainSchedulerHost::SetTimerEnabled(bool enabled)
{
    FForm.SetTimerEnabled(enabled);
}

bool TMainSchedulerHost::Hidden() const
{
    return FForm.Hidden();
}

void TMainSchedulerHost::SetHidden(bool hide)
{
    FForm.SetHidden(hide);
}

void TMainSchedulerHost::SetStatusAutoShutdown(bool checked)
{
    FForm.StatusForm().SetAutoShutdownChecked(checked);
}

void TMainSchedulerHost::RunBackup(bool automatic)
{
    FForm.RunBackup(automatic);
}

void TMainSchedulerHost::UpdateControls()
{
    FForm.UpdateControls();
}

void TMainSchedulerHost::ShutdownWindows()
{
    FForm.ShutdownWindows();
}

void TMainSchedulerHost::CloseMainWindow()
{
    // This is close on the window, so the window's normal close handling applies.
    FForm.close();
}

bool TMainSchedulerHost::Busy() const
{
    return FForm.Busy();
}

bool TMainSchedulerHost::Cancelled() const
{
    return FForm.Cancelled();
}
