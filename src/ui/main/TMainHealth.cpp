/*
 * Builds a THealthMonitor whose hooks read the form's state and call back into it, and keeps the
 * set menu, the form's controls and the overview window in step with the monitor's judgements.
 * Each judgement comes back through Changed, which marks the set menu's entries, refreshes the
 * controls and refills the overview if it is open. The overview is created on first use, deletes
 * itself when closed, and is held by a QPointer, so a closed one reads as null. Selecting, showing
 * and running a set all go through SelectSet.
 */
#include "ui/main/TMainHealth.h"

#include "platform/EQuarvoError.h"
#include "settings/TBackupFile.h"
#include "ui/health/THealthMonitor.h"
#include "ui/health/THealthOverview.h"
#include "ui/main/TBackupSetMenu.h"
#include "ui/main/TMainForm.h"

#include <QAction>

TMainHealth::TMainHealth(TMainForm &form)
    : QObject(&form)
    , FForm(form)
{
    THealthMonitor::THooks hooks;
    // BackupFile reports a missing record by throwing EQuarvoError; this hook turns that into
    // null, so the monitor gets no record instead of an exception.
    hooks.Record = [this]() -> const TCustomBackupFile * {
        try {
            return &FForm.BackupFile();
        } catch (const EQuarvoError &) {
            return nullptr;
        }
    };
    hooks.AutoBackup = [this] { return FForm.AutoBackup(); };
    hooks.Running = [this] { return FForm.Running(); };
    hooks.Clock = FForm.Services().Clock;
    hooks.Tray = &FForm.TrayIcon();
    // The set is captured by reference, so this relies on Guard calling the function before it
    // returns.
    hooks.ShowSet = [this](const QString &set) { FForm.Guard([this, &set] { ShowSet(set); }); };
    hooks.SwitchAutoBackupOn = [this] {
        FForm.SetAutoBackup(true);
        FForm.UpdateControls();
        // Refresh comes last, so the monitor judges again with auto backup already on.
        FMonitor->Refresh();
    };
    hooks.Changed = [this] { Changed(); };
    FMonitor = new THealthMonitor(std::move(hooks), this);
}

void TMainHealth::Changed()
{
    FMonitor->MarkSetEntries(FForm.SetMenu().SetEntries());
    FForm.UpdateControls();
    if (THealthOverview *overview = FOverview.data())
        overview->Fill(FMonitor->Sets());
}

THealthOverview *TMainHealth::Overview() const
{
    return FOverview.data();
}

void TMainHealth::ActionHealthOverviewExecute()
{
    THealthOverview *overview = FOverview.data();
    if (overview == nullptr) {
        overview = new THealthOverview(&FForm);
        overview->setAttribute(Qt::WA_DeleteOnClose);
        overview->OnSelectSet = [this](const QString &set) { FForm.Guard([this, &set] { SelectSet(set); }); };
        overview->OnRunSet = [this](const QString &set) { FForm.Guard([this, &set] { RunSet(set); }); };
        FOverview = overview;
    }
    // Refresh before Fill, so a reopened overview shows a fresh judgement rather than the last
    // one.
    FMonitor->Refresh();
    overview->Fill(FMonitor->Sets());
    overview->SelectSet(FForm.BackupFile().CurrentSet());
    overview->show();
    overview->raise();
    overview->activateWindow();
}

void TMainHealth::SelectSet(const QString &set)
{
    // With no entry whose data equals the name, nothing happens and the current set stays.
    for (QAction *entry : FForm.SetMenu().SetEntries()) {
        if (entry->data().toString() == set) {
            FForm.SetMenu().ActionSelectBackupSetExecute(entry);
            return;
        }
    }
}

void TMainHealth::ShowSet(const QString &set)
{
    SelectSet(set);
    FForm.ActionShowWindowExecute();
}

void TMainHealth::RunSet(const QString &set)
{
    // The run disables the window's controls; the overview's button follows them.
    if (FForm.Running())
        return;
    SelectSet(set);
    if (THealthOverview *overview = FOverview.data())
        overview->SetRunEnabled(false);
    FForm.ActionExecBackupExecute();
    // FOverview is read again after the run because the overview may have been closed and deleted
    // in the meantime.
    if (THealthOverview *overview = FOverview.data())
        overview->SetRunEnabled(true);
}
