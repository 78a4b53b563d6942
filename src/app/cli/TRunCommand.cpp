#include "app/cli/TRunCommand.h"

#include "app/cli/TCliPasswordLine.h"
#include "app/cli/TConsoleRunView.h"
#include "engine/TBackupRun.h"
#include "engine/TRemoteCopyBySet.h"
#include "engine/TRemoteCopyFTP.h"
#include "engine/TRemoteCopyRclone.h"
#include "ftp/TFTPClient.h"
#include "ftp/TFTPStatusLines.h"
#include "platform/EQuarvoError.h"
#include "platform/ProcessPriority.h"
#include "platform/TDriveTypes.h"
#include "platform/TProcMountTable.h"
#include "settings/TBackupFile.h"

#include <QFileInfo>
#include <cstdio>

int TRunCommand::Execute(const QString &iniPath, const QString &setName, bool yes)
{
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
        run.SetProcessPriority = [](int priorityClass) { ProcessPriority::Set(priorityClass); };
        run.SetDriveTypes(&drives);
        run.RunBackup(false);
        if (run.Failed())
            return 2;
        return run.BackupWarnings() ? 1 : 0;
    } catch (const EQuarvoError &e) {
        std::fprintf(stderr, "Fehler: %s\n", e.Message().toLocal8Bit().constData());
        return 2;
    }
}
