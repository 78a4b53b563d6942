#include "engine/TRemoteCopyFTP.h"

#include "engine/TBackupNaming.h"
#include "engine/TRunView.h"
#include "ftp/FTPSettings.h"
#include "ftp/TFTPClient.h"
#include "ftp/TFTPStatusView.h"
#include "platform/EQuarvoError.h"
#include "settings/TCustomBackupFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

TFTPStatusView NoStatus;

QString FileNamePart(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

// While the leg runs, the client's waits let the run's window process its messages; the client's own hook comes back
// afterwards.
class TPumpThroughView
{
public:
    TPumpThroughView(TFTPClient &client, TRunView &view)
        : FClient(client)
        , FPrevious(client.ProcessMessages)
    {
        FClient.ProcessMessages = [&view] { view.ProcessMessages(); };
    }
    ~TPumpThroughView() { FClient.ProcessMessages = FPrevious; }
    TPumpThroughView(const TPumpThroughView &) = delete;
    TPumpThroughView &operator=(const TPumpThroughView &) = delete;

private:
    TFTPClient &FClient;
    std::function<void()> FPrevious;
};

} // namespace

TRemoteCopyFTP::TRemoteCopyFTP(TFTPClient &client, TFTPStatusView *statusView)
    : FClient(client)
    , FStatus(statusView ? statusView : &NoStatus)
{}

void TRemoteCopyFTP::ConnectToDirectory(const TCustomBackupFile &set)
{
    FClient.Connect();
    const QString directory = set.FTPDirectory();
    if (!directory.isEmpty())
        FClient.ChangeDirectory(directory);
}

void TRemoteCopyFTP::DisconnectQuietly()
{
    try {
        FClient.Disconnect();
    } catch (const std::exception &) {
        // closing a broken connection has nothing more to report
    }
}

void TRemoteCopyFTP::TestConnection(TCustomBackupFile &set, TRunView &view)
{
    ApplyFTPSettings(set, FClient);
    const TPumpThroughView pump(FClient, view);
    FStatus->ShowStatus();
    FStatus->AttachClient(&FClient);
    view.SetStatusText(QStringLiteral("FTP-Testverbindung..."));
    try {
        ConnectToDirectory(set);
    } catch (...) {
        DisconnectQuietly();
        throw;
    }
    FClient.Disconnect();
    view.SetStatusText(QStringLiteral("FTP-Testverbindung ok"));
}

QString TRemoteCopyFTP::Upload(TCustomBackupFile &set, TRunView &view, const QString &workingFile)
{
    view.SetBackupTimerEnabled(false);
    view.EnableControls(false);
    view.SetStatusText(QStringLiteral("FTP-Verbindung..."));
    // The client serves other callers between the test and the copy, so the set's settings are applied again.
    ApplyFTPSettings(set, FClient);
    const TPumpThroughView pump(FClient, view);
    FStatus->ShowStatus();
    FStatus->AttachClient(&FClient);
    QString remoteName;
    try {
        ConnectToDirectory(set);
        remoteName = NextRemoteName(set);
        FClient.SetTransferType(ftBinary);
        view.SetStatusText(QStringLiteral("FTP-Übertragung..."));
        FStatus->SetStatusText(QStringLiteral("FTP-Übertragung..."));
        Transfer(workingFile, remoteName);
        view.SetStatusText(QStringLiteral("FTP-Übertragung erfolgreich"));
        FClient.Disconnect();
    } catch (...) {
        // The next run must be able to connect; the working file is the caller's to keep.
        DisconnectQuietly();
        throw;
    }
    FStatus->CloseStatus();
    view.SetProgressPosition(0);
    QFile::remove(workingFile);
    QString directory = set.FTPDirectory();
    while (directory.endsWith(u'/'))
        directory.chop(1);
    if (!directory.isEmpty() && !directory.startsWith(u'/'))
        directory.prepend(u'/');
    return QStringLiteral("ftp://%1%2/%3").arg(set.FTPHost(), directory, remoteName);
}

void TRemoteCopyFTP::Transfer(const QString &workingFile, const QString &remoteName)
{
    const QString partName = remoteName + QStringLiteral(".part");
    const auto removePart = [&] {
        if (!FClient.IsConnected())
            return;
        try {
            FClient.DeleteRemoteFile(partName);
        } catch (const EQuarvoError &) {
            // nothing was stored, or the server refuses; the name is outside the series either way
        }
    };
    try {
        FClient.Upload(workingFile, partName);
        if (FClient.LastTransferAborted())
            throw EQuarvoError(QStringLiteral("Die FTP-Übertragung von %1 wurde abgebrochen.").arg(remoteName));
        const qint64 expected = QFileInfo(workingFile).size();
        const qint64 stored = FClient.Size(partName);
        if (stored >= 0 && stored != expected)
            throw EQuarvoError(QStringLiteral("Die Datei %1 wurde unvollständig übertragen (%2 von %3 Bytes).")
                                   .arg(remoteName)
                                   .arg(stored)
                                   .arg(expected));
    } catch (...) {
        removePart();
        throw;
    }
    try {
        FClient.RenameRemoteFile(partName, remoteName);
    } catch (const EQuarvoError &e) {
        // Some servers take STOR but refuse RNFR: the complete upload stays under its temporary name, where the
        // user can still fetch it, but it is no archive of the series.
        throw EQuarvoError(QStringLiteral("Der FTP-Server hat das Umbenennen von %1 in %2 abgelehnt (%3). Die "
                                          "vollständig übertragene Datei bleibt als %1 auf dem Server.")
                               .arg(partName, remoteName, e.Message()));
    }
}

bool TRemoteCopyFTP::RemoteFileExists(const QString &name)
{
    const QString probe = name + QLatin1Char('#');
    try {
        FClient.RenameRemoteFile(name, probe);
    } catch (const EQuarvoError &) {
        // A probe of an earlier run may have been cut off between its two renames; its archive comes back.
        try {
            FClient.RenameRemoteFile(probe, name);
            return true;
        } catch (const EQuarvoError &) {
            return false;
        }
    }
    try {
        FClient.RenameRemoteFile(probe, name);
    } catch (const EQuarvoError &) {
        return false;
    }
    return true;
}

QString TRemoteCopyFTP::NextRemoteName(const TCustomBackupFile &set)
{
    const TBackupNaming naming(set);
    const int maxCount = set.MaxCount();
    const auto name = [&](int n) { return FileNamePart(naming.BackupName(n)); };
    // The oldest archive is parked under number 9999 while the others move down and is deleted last, so a run cut
    // off in between leaves a series that the next run puts back in order (never a gap a newer archive would fill
    // out of turn).
    const QString parked = name(9999);
    if (RemoteFileExists(parked)) {
        int gap = 0;
        while (gap < maxCount && RemoteFileExists(name(gap)))
            ++gap;
        if (gap < maxCount) {
            for (int k = gap - 1; k >= 0; --k)
                FClient.RenameRemoteFile(name(k), name(k + 1));
            FClient.RenameRemoteFile(parked, name(0));
        } else {
            FClient.DeleteRemoteFile(parked);
        }
    }
    int i = 0;
    while (RemoteFileExists(name(i)) && i < maxCount - 1)
        ++i;
    if (!RemoteFileExists(name(i)))
        return name(i);
    FClient.RenameRemoteFile(name(0), parked);
    for (int j = 1; j <= maxCount - 1; ++j)
        FClient.RenameRemoteFile(name(j), name(j - 1));
    FClient.DeleteRemoteFile(parked);
    return name(maxCount - 1);
}
