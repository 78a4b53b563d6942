#include "app/cli/TRunCommand.h"

#include "app/cli/TCliPasswordLine.h"
#include "app/cli/TConsoleRunView.h"
#include "app/cli/TStopSignals.h"
#include "engine/TBackupRun.h"
#include "engine/TRemoteCopyBySet.h"
#include "engine/TRemoteCopyFTP.h"
#include "engine/TRemoteCopyRclone.h"
#include "ftp/TFTPCertificatePin.h"
#include "ftp/TFTPClient.h"
#include "ftp/TFTPStatusLines.h"
#include "platform/EQuarvoError.h"
#include "platform/TDriveTypes.h"
#include "platform/TProcMountTable.h"
#include "settings/TBackupFile.h"

#include <QFileInfo>
#include <cstdio>

int TRunCommand::Execute(const QString &iniPath, const QString &setName, bool yes)
{
    // Ctrl+C and SIGTERM cancel the run, which ends its commands too (they run in process groups of their own and
    // do not see the terminal's signal). Blocked before any thread starts.
    TStopSignals stop;
    TConsolePrompts prompts(yes);
    TConsoleRunView view;
    try {
        if (!QFileInfo(iniPath).isFile())
            throw EQuarvoError(QStringLiteral("Die Einstellungsdatei \"%1\" existiert nicht.").arg(iniPath));
        const TProcMountTable mounts;
        const TDriveTypes drives(mounts);
        TBackupFile record;
        record.SetPrompts(&prompts);
        record.SetDriveTypes(&drives);
        record.SetFileName(iniPath);
        if (!record.SetExists(setName))
            throw EQuarvoError(QStringLiteral("Der Backupsatz \"%1\" existiert nicht.").arg(setName));
        record.SelectSet(setName);

        TBackupRun run(view, prompts);
        run.SetRecord(&record);
        // FTP sets: the FTP status window's lines go to standard output.
        TFTPClient ftpClient;
        // An unknown server certificate gets the safe answer (not trusted) unless --yes; a changed one never.
        ftpClient.CertificatePin().Prompts = &prompts;
        TFTPStatusLines ftpStatus([](const QString &line) {
            std::fprintf(stdout, "  FTP: %s\n", line.toLocal8Bit().constData());
            std::fflush(stdout);
        });
        TRemoteCopyFTP ftp(ftpClient, &ftpStatus);
        TRemoteCopyRclone cloud;
        cloud.AskConfigPassword = [](const QString &) {
            return ReadPasswordLine(QStringLiteral("Passwort der rclone-Konfiguration: "));
        };
        TRemoteCopyBySet remote(&ftp, &cloud);
        run.SetRemoteCopy(&remote);
        run.SetPriorityOnOwnThread(true); // no window here: the console program's thread does the run's work
        run.SetDriveTypes(&drives);
        bool cancelling = false;
        view.OnProcessMessages = [&run, &stop, &cancelling] {
            if (!cancelling && stop.Requested()) {
                cancelling = true;
                run.ActionCancelBackupExecute();
            }
        };
        run.RunBackup(false);
        switch (run.Outcome()) {
        case TRunOutcome::Success:
            return 0;
        case TRunOutcome::Failed:
            return 2;
        case TRunOutcome::Warnings:
        case TRunOutcome::Cancelled:
            break;
        }
        return 1;
    } catch (const EQuarvoError &e) {
        std::fprintf(stderr, "Fehler: %s\n", e.Message().toLocal8Bit().constData());
        return 2;
    }
}
