#include "engine/restore/TRemoteSeriesFTP.h"

#include "ftp/FTPSettings.h"
#include "ftp/TFTPClient.h"
#include "settings/TCustomBackupFile.h"

#include <QStringList>

TRemoteSeriesFTP::TRemoteSeriesFTP(TFTPClient &client)
    : FClient(client)
{}

void TRemoteSeriesFTP::Connect(const TCustomBackupFile &set)
{
    ApplyFTPSettings(set, FClient);
    FClient.ProcessMessages = [this] { ProcessMessages(); };
    try {
        FClient.Connect();
        const QString directory = set.FTPDirectory();
        if (!directory.isEmpty())
            FClient.ChangeDirectory(directory);
        FClient.SetTransferType(ftBinary);
    } catch (...) {
        Disconnect();
        throw;
    }
}

void TRemoteSeriesFTP::Disconnect()
{
    try {
        FClient.Disconnect();
    } catch (const std::exception &) {
        // a broken connection has nothing more to report
    }
}

std::vector<TRemoteArchive> TRemoteSeriesFTP::List(const TCustomBackupFile &set)
{
    Connect(set);
    std::vector<TRemoteArchive> files;
    try {
        QStringList lines;
        FClient.ListDirectory(lines);
        for (const TFTPListEntry &entry : FClient.Entries()) {
            if (entry.ItemType == TFTPItemType::ditFile)
                files.push_back({entry.Name, entry.Size, entry.Modified});
        }
    } catch (...) {
        Disconnect();
        throw;
    }
    Disconnect();
    return files;
}

void TRemoteSeriesFTP::Download(const TCustomBackupFile &set, const QString &name, const QString &localPath)
{
    Connect(set);
    try {
        FClient.Download(name, localPath);
    } catch (...) {
        Disconnect();
        throw;
    }
    Disconnect();
}
