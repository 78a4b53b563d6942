#pragma once

#include "schedule/TArchiveEngineState.h"
#include "schedule/TSchedulerHost.h"

class TMainForm;

// The main window as the scheduling pass and the command line see it, and the state of its runs.
class TMainSchedulerHost final : public TSchedulerHost, public TArchiveEngineState
{
public:
    explicit TMainSchedulerHost(TMainForm &form);

    // TSchedulerHost
    TCustomBackupFile &BackupFile() override;
    TUserPrompts &Prompts() override;
    void ProcessMessages() override;
    bool AutoBackup() const override;
    void SetAutoBackup(bool on) override;
    void SetTimerEnabled(bool enabled) override;
    bool Hidden() const override;
    void SetHidden(bool hide) override;
    void SetStatusAutoShutdown(bool checked) override;
    void RunBackup(bool automatic) override;
    void UpdateControls() override;
    void ShutdownWindows() override;
    void CloseMainWindow() override;

    // TArchiveEngineState
    bool Busy() const override;
    bool Cancelled() const override;

private:
    TMainForm &FForm;
};
