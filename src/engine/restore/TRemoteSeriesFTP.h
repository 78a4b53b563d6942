#pragma once

#include "engine/restore/TRemoteSeries.h"

class TFTPClient;

// A set's series on its FTP server: one connection per call, in the set's FTP folder.
class TRemoteSeriesFTP final : public TRemoteSeries
{
public:
    explicit TRemoteSeriesFTP(TFTPClient &client);

    QString Place() const override { return QStringLiteral("ftp"); }
    std::vector<TRemoteArchive> List(const TCustomBackupFile &set) override;
    void Download(const TCustomBackupFile &set, const QString &name, const QString &localPath) override;

private:
    void Connect(const TCustomBackupFile &set);
    void Disconnect();

    TFTPClient &FClient;
};
