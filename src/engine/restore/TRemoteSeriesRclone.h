#pragma once

#include "engine/restore/TRemoteSeries.h"

class TRemoteCopyRclone;

// A set's series in its rclone remote folder, listed and fetched through rclone.
class TRemoteSeriesRclone final : public TRemoteSeries
{
public:
    explicit TRemoteSeriesRclone(TRemoteCopyRclone &rclone)
        : FRclone(rclone)
    {}

    QString Place() const override { return QStringLiteral("cloud"); }
    std::vector<TRemoteArchive> List(const TCustomBackupFile &set) override;
    void Download(const TCustomBackupFile &set, const QString &name, const QString &localPath) override;

private:
    TRemoteCopyRclone &FRclone;
};

// Hands restore's listing and downloads to the FTP series or the rclone series, as the set says.
class TRemoteSeriesBySet final : public TRemoteSeries
{
public:
    TRemoteSeriesBySet(TRemoteSeries &ftp, TRemoteSeries &cloud, const TCustomBackupFile &set)
        : FFtp(ftp)
        , FCloud(cloud)
        , FSet(set)
    {}

    QString Place() const override { return For(FSet).Place(); }
    std::vector<TRemoteArchive> List(const TCustomBackupFile &set) override { return For(set).List(set); }
    void Download(const TCustomBackupFile &set, const QString &name, const QString &localPath) override
    {
        For(set).Download(set, name, localPath);
    }

private:
    TRemoteSeries &For(const TCustomBackupFile &set) const;

    TRemoteSeries &FFtp;
    TRemoteSeries &FCloud;
    const TCustomBackupFile &FSet;
};
