#pragma once

#include "engine/TRemoteCopy.h"

#include <QString>

class TFTPClient;
class TFTPStatusView;

// The remote copy over the program's FTP client: a connection test before the sources are collected, then the upload
// of the working archive under the next name of the set's series on the server, rotating the series there.
// A failed leg leaves the client disconnected and the working file in place. The upload goes to the final name
// followed by ".part" and is renamed only once it is complete, so a broken transfer never counts as an archive.
class TRemoteCopyFTP final : public TRemoteCopy
{
public:
    // Both are borrowed; without a status view nothing of the transfer is shown.
    explicit TRemoteCopyFTP(TFTPClient &client, TFTPStatusView *statusView = nullptr);

    void TestConnection(TCustomBackupFile &set, TRunView &view) override;
    QString Upload(TCustomBackupFile &set, TRunView &view, const QString &workingFile) override;

    // True when a remote file of that name exists (it can be renamed away and back); never throws.
    bool RemoteFileExists(const QString &name);
    // Chooses the remote name for a new archive and makes room on the server; returns the file name.
    QString NextRemoteName(const TCustomBackupFile &set);

private:
    void ConnectToDirectory(const TCustomBackupFile &set);
    void Transfer(const QString &workingFile, const QString &remoteName);
    void DisconnectQuietly();

    TFTPClient &FClient;
    TFTPStatusView *FStatus;
};
