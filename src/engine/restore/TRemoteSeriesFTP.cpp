/*
 * Lists and fetches a set's series over FTP through a shared TFTPClient. Each List or Download
 * applies the set's FTP settings, connects, enters the set's folder and switches to binary. It
 * then does its one transfer and disconnects, so no connection is left open between calls. On any
 * failure it disconnects and rethrows. While a call runs, TPumpThroughSeries routes the client's
 * waiting hook to this series' ProcessMessages.
 */
#include "engine/restore/TRemoteSeriesFTP.h"

#include "ftp/FTPSettings.h"
#include "ftp/TFTPClient.h"
#include "settings/TCustomBackupFile.h"

#include <QStringList>

namespace {

// While a call waits, the client lets the series' caller process its messages; the client's own hook comes back
// afterwards.
class TPumpThroughSeries
{
public:
    // Saves the client's current hook so the destructor can put it back, also when the call
    // throws.
    TPumpThroughSeries(TFTPClient &client, TRemoteSeries &series)
        : FClient(client)
        , FPrevious(client.ProcessMessages)
    {
        // Captures the series by reference; the pump lives only inside List or Download, so the
        // series outlives it.
        FClient.ProcessMessages = [&series] { series.ProcessMessages(); };
    }
    ~TPumpThroughSeries() { FClient.ProcessMessages = FPrevious; }
    TPumpThroughSeries(const TPumpThroughSeries &) = delete;
    TPumpThroughSeries &operator=(const TPumpThroughSeries &) = delete;

private:
    TFTPClient &FClient;
    std::function<void()> FPrevious;
};

} // namespace

TRemoteSeriesFTP::TRemoteSeriesFTP(TFTPClient &client)
    : FClient(client)
{}

void TRemoteSeriesFTP::Connect(const TCustomBackupFile &set)
{
    ApplyFTPSettings(set, FClient);
    try {
        // Every step after settings are applied is guarded, so a failed connect or folder change
        // still ends in Disconnect.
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
    // Only std::exception is swallowed, so a disconnect during cleanup cannot replace the error
    // being rethrown.
    try {
        FClient.Disconnect();
    } catch (const std::exception &) {
        // a broken connection has nothing more to report
    }
}

std::vector<TRemoteArchive> TRemoteSeriesFTP::List(const TCustomBackupFile &set)
{
    // Declared before Connect so the redirected hook covers connecting as well as listing.
    const TPumpThroughSeries pump(FClient, *this);
    Connect(set);
    std::vector<TRemoteArchive> files;
    try {
        QStringList lines;
        FClient.ListDirectory(lines);
        // Only plain files become archives; folders and other item types in the listing are
        // dropped.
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
    const TPumpThroughSeries pump(FClient, *this);
    Connect(set);
    try {
        FClient.Download(name, localPath);
    } catch (...) {
        Disconnect();
        throw;
    }
    Disconnect();
}
