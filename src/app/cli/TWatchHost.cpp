#include "app/cli/TWatchHost.h"

#include "app/cli/TCliContext.h"
#include "app/cli/TStopSignals.h"
#include "schedule/NextBackupTime.h"
#include "settings/TBackupFile.h"

#include <cstdio>

TWatchHost::TWatchHost(TCliContext &context, const TClock &clock, TStopSignals &stop)
    : FContext(context)
    , FStop(stop)
    , FView(*this)
    , FRun(FView, context.Prompts())
    , FFtpStatus([](const QString &line) {
        std::fprintf(stdout, "  FTP: %s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
    })
    , FRemote(FFtpClient, &FFtpStatus)
{
    FRun.SetClock(&clock);
    FRun.SetRemoteCopy(&FRemoteBySet);
    FRun.SetDriveTypes(&context.DriveTypes());
    // The scheduler's own thread outlives every run; only the runs' worker threads take a set's priority, so a low
    // one does not stay with the runs of every later set.
    FRun.NextBackupTime = [&clock](const TCustomBackupFile &set) {
        return ::NextBackupTime(set, set.CurrentSet(), clock);
    };
}

TCustomBackupFile &TWatchHost::BackupFile()
{
    return FContext.BackupFile();
}

TUserPrompts &TWatchHost::Prompts()
{
    return FContext.Prompts();
}

void TWatchHost::ProcessMessages()
{
    // The run calls this between units of work: the moment a stop request can cancel it cleanly.
    if (FRun.Running() && !FCancelSent && FStop.Requested()) {
        FCancelSent = true;
        FRun.ActionCancelBackupExecute();
    }
}

void TWatchHost::SetAutoBackup(bool on)
{
    if (FAutoBackup && !on)
        Notice(QStringLiteral("Automatische Backups sind aus, bis das Programm neu startet "
                              "(systemctl --user restart quarvo-backup)."));
    FAutoBackup = on;
}

void TWatchHost::RunBackup(bool automatic)
{
    // After a stop request the pass only finishes; no further set starts.
    if (FStop.Requested())
        return;
    FRun.SetRecord(&FContext.BackupFile());
    FRun.RunBackup(automatic);
}

void TWatchHost::ShutdownWindows()
{
    // A machine without a desktop usually serves others; it is never switched off from here.
    if (!FShutdownNoted)
        Notice(QStringLiteral("Auto-Shutdown gilt nur im Programm mit Fenster; der Rechner bleibt an."));
    FShutdownNoted = true;
}
