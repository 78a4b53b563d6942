#include "engine/TRemoteCopyFTP.h"

#include "engine/TRemoteRotation.h"
#include "engine/TRunView.h"
#include "ftp/FTPSettings.h"
#include "ftp/TFTPCertificatePin.h"
#include "ftp/TFTPClient.h"
#include "ftp/TFTPStatusView.h"
#include "platform/EQuarvoError.h"
#include "settings/TCustomBackupFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

TFTPStatusView NoStatus;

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

// While the leg runs, a certificate the user chooses to trust is stored in the set, so later runs trust it too.
class TStorePinnedCertificate
{
public:
    TStorePinnedCertificate(TFTPClient &client, TCustomBackupFile &set)
        : FPin(client.CertificatePin())
    {
        ApplyFTPSettings(set, client);
        FPin.OnPinned = [&set](const QString &fingerprint) { set.SetFTPTLSFingerprint(fingerprint); };
    }
    ~TStorePinnedCertificate() { FPin.OnPinned = nullptr; }
    TStorePinnedCertificate(const TStorePinnedCertificate &) = delete;
    TStorePinnedCertificate &operator=(const TStorePinnedCertificate &) = delete;

private:
    TFTPCertificatePin &FPin;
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
    const TStorePinnedCertificate settings(FClient, set);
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
    const TStorePinnedCertificate settings(FClient, set);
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
    class TFTPFolder final : public TRemoteFolder
    {
    public:
        explicit TFTPFolder(TRemoteCopyFTP &copy)
            : FCopy(copy)
        {}
        bool Exists(const QString &name) override { return FCopy.RemoteFileExists(name); }
        void Rename(const QString &oldName, const QString &newName) override
        {
            FCopy.FClient.RenameRemoteFile(oldName, newName);
        }
        void Delete(const QString &name) override { FCopy.FClient.DeleteRemoteFile(name); }

    private:
        TRemoteCopyFTP &FCopy;
    };
    TFTPFolder folder(*this);
    return NextRemoteSeriesName(folder, set);
}
