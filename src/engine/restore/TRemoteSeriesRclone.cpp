/*
 * Lists and fetches a set's series through rclone, using the set's cloud config and remote.
 * TRemoteSeriesBySet picks the cloud or FTP implementation anew from each set passed in.
 */
#include "engine/restore/TRemoteSeriesRclone.h"

#include "engine/TRemoteCopyRclone.h"
#include "settings/TCustomBackupFile.h"

std::vector<TRemoteArchive> TRemoteSeriesRclone::List(const TCustomBackupFile &set)
{
    std::vector<TRemoteArchive> archives;
    const auto files = FRclone.ListFolder(set.CloudConfig(), set.CloudRemote());
    for (auto it = files.begin(); it != files.end(); ++it)
        archives.push_back({it.key(), it->Size, it->Modified});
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
