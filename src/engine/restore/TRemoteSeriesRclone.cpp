#include "engine/restore/TRemoteSeriesRclone.h"

#include "engine/TRemoteCopyRclone.h"
#include "settings/TCustomBackupFile.h"

std::vector<TRemoteArchive> TRemoteSeriesRclone::List(const TCustomBackupFile &set)
{
    std::vector<TRemoteArchive> archives;
    const QMap<QString, qint64> files = FRclone.ListSizes(set.CloudConfig(), set.CloudRemote());
    for (auto it = files.begin(); it != files.end(); ++it)
        archives.push_back({it.key(), it.value(), 0.0});
    return archives;
}

void TRemoteSeriesRclone::Download(const TCustomBackupFile &set, const QString &name, const QString &localPath)
{
    FRclone.Download(set.CloudConfig(), set.CloudRemote(), name, localPath);
}

TRemoteSeries &TRemoteSeriesBySet::For(const TCustomBackupFile &set) const
{
    return set.UseCloud() ? FCloud : FFtp;
}
