/*
 * Fills the wizard's services from the main window: its services, prompts, FTP status window,
 * help, dialog runner and whether two actions may be used. It also builds hooks for stopping the
 * timer, reading the automatic-backup flag and reloading the window's set, then runs the wizard on
 * the window's record and returns its result.
 */
#include "ui/main/TMainWizard.h"

#include "ui/dialogs/THelpSystem.h"
#include "ui/ftp/TFTPStatusDlg.h"
#include "ui/main/TMainActions.h"
#include "ui/main/TMainDialogActions.h"
#include "ui/main/TMainForm.h"
#include "ui/wizard/TWizardForm1.h"

#include <QAction>

bool TMainWizard::Execute(TMainForm &form, const TMountTable *mounts)
{
    const TMainServices &services = form.Services();
    const TMainActions &actions = form.Actions();
    TWizardServices wizard;
    wizard.Prompts = &form.Prompts();
    wizard.Dialogs = services.Dialogs;
    wizard.Clock = services.Clock;
    wizard.Drives = services.Drives;
    wizard.Mounts = mounts;
    wizard.FTPStatus = &form.DialogActions().FTPStatus();
    // When no help system is set, help requests are ignored.
    wizard.Help = [&services](int topic) {
        if (services.Help)
            services.Help->ShowTopic(topic);
    };
    wizard.Exec = form.DialogActions().ExecDialog;
    // The wizard may add single files only while that action is both visible and enabled.
    wizard.AddFileAllowed = actions.ActionAddSourceFile->isVisible() && actions.ActionAddSourceFile->isEnabled();
    wizard.PasswordAllowed = actions.ActionPassword->isEnabled();

    TWizardForm1::THooks hooks;
    hooks.SetTimerEnabled = [&form](bool on) { form.SetTimerEnabled(on); };
    hooks.AutoBackup = [&form] { return form.AutoBackup(); };
    // Reloading the set before the refresh shows whatever the wizard wrote into the record.
    hooks.UpdateControls = [&form] {
        form.LoadSet();
        form.UpdateControls();
    };
    // Without a dialog runner on the window, Exec stays empty.
    if (form.DialogActions().ExecDialog)
        hooks.Exec = [&form](TWizardForm1 &w) { return form.DialogActions().ExecDialog(w); };
    return TWizardForm1::ExecuteForSet(&form, form.BackupFile(), wizard, hooks);
}
