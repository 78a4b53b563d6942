/*
 * Connects each dialog action of the main window's action set to a handler of its own, and runs
 * every handler through the form's Guard. The wizard handler passes on to the form's OnWizard
 * callback.
 */
#include "ui/TMainDialogActions.h"

#include "ui/TMainActions.h"
#include "ui/TMainForm.h"

#include <QAction>

TMainDialogActions::TMainDialogActions(TMainForm &form)
    : QObject(&form)
    , FForm(form)
{
    TMainActions &a = form.Actions();
    // Each handler runs inside FForm.Guard. The connection's context is this object, whose parent
    // is the form, so triggers stop reaching it once it is destroyed.
    auto on = [this](QAction *action, void (TMainDialogActions::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { FForm.Guard([this, handler] { (this->*handler)(); }); });
    };
    on(a.ActionSetInterval, &TMainDialogActions::ActionSetIntervalExecute);
    on(a.ActionPassword, &TMainDialogActions::ActionPasswordExecute);
    on(a.ActionShowLog, &TMainDialogActions::ActionShowLogExecute);
    on(a.Info1, &TMainDialogActions::Info1Click);
    // Info2 shares Info1's handler, so both entries act alike.
    on(a.Info2, &TMainDialogActions::Info1Click);
    on(a.ActionWWWInfo, &TMainDialogActions::ActionWWWInfoExecute);
    on(a.ActionImportRegistry, &TMainDialogActions::ActionImportRegistryExecute);
    on(a.ActionFTPProperties, &TMainDialogActions::ActionFTPPropertiesExecute);
    on(a.ActionFTPDownload, &TMainDialogActions::ActionFTPDownloadExecute);
    on(a.ActionWizard, &TMainDialogActions::ActionWizardExecute);
}

void TMainDialogActions::ActionSetIntervalExecute() {}

void TMainDialogActions::ActionPasswordExecute() {}

void TMainDialogActions::ActionShowLogExecute() {}

void TMainDialogActions::Info1Click() {}

void TMainDialogActions::ActionWWWInfoExecute() {}

void TMainDialogActions::ActionImportRegistryExecute() {}

void TMainDialogActions::ActionFTPPropertiesExecute() {}

void TMainDialogActions::ActionFTPDownloadExecute() {}

void TMainDialogActions::ActionWizardExecute()
{
    // Without a registered wizard callback the action does nothing.
    if (FForm.OnWizard)
        FForm.OnWizard();
}

void TMainDialogActions::SettingsChanged() {}
