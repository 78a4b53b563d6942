#pragma once

#include "app/cli/TConsoleRunView.h"
#include "engine/TBackupRun.h"
#include "engine/TRemoteCopyBySet.h"
#include "engine/TRemoteCopyFTP.h"
#include "engine/TRemoteCopyRclone.h"
#include "ftp/TFTPClient.h"
#include "ftp/TFTPStatusLines.h"
#include "schedule/TArchiveEngineState.h"
#include "schedule/TSchedulerHost.h"

class TCliContext;
class TClock;
class TStopSignals;

// The scheduling pass without a window: status rows and notes go to standard output, questions take the safe
// answer, and a stop request cancels the run under way.
class TWatchHost final : public TSchedulerHost, public TArchiveEngineState
{
public:
    TWatchHost(TCliContext &context, const TClock &clock, TStopSignals &stop);

    // TSchedulerHost
    TCustomBackupFile &BackupFile() override;
    TUserPrompts &Prompts() override;
    void ProcessMessages() override;
    bool AutoBackup() const override { return FAutoBackup; }
    void SetAutoBackup(bool on) override;
    void SetTimerEnabled(bool /*enabled*/) override {}
    bool Hidden() const override { return true; }
    void SetHidden(bool /*hide*/) override {}
    void RunBackup(bool automatic) override;
    bool CanAsk() const override { return false; }
    void Notice(const QString &text) override { FView.AddMessage(skInformation, text); }
    void ShutdownWindows() override;
    void CloseMainWindow() override {}

    // TArchiveEngineState
    bool Busy() const override { return FRun.Busy(); }
    bool Cancelled() const override { return FRun.Cancelled(); }

private:
    // The console rows, with the automatic-backup switch the run turns off after a failure.
    class TView final : public TConsoleRunView
    {
    public:
        explicit TView(TWatchHost &host)
            : FHost(host)
        {}
        bool AutoBackup() const override { return FHost.FAutoBackup; }
        void SetAutoBackup(bool on) override { FHost.SetAutoBackup(on); }
        void ProcessMessages() override { FHost.ProcessMessages(); }

    private:
        TWatchHost &FHost;
    };

    TCliContext &FContext;
    TStopSignals &FStop;
    TView FView;
    TBackupRun FRun;
    TFTPClient FFtpClient;
    TFTPStatusLines FFtpStatus;
    TRemoteCopyFTP FRemote;
    // Unattended: an encrypted rclone configuration needs RCLONE_CONFIG_PASS in the environment.
    TRemoteCopyRclone FCloud;
    TRemoteCopyBySet FRemoteBySet{&FRemote, &FCloud};
    bool FAutoBackup = true;
    bool FCancelSent = false;
    bool FShutdownNoted = false;
};
