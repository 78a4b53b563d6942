#pragma once

#include <QString>

#include <memory>

class TArchiveCache;
class TArchiveCatalogue;
class TCliContext;
class TFTPClient;
class TRemoteSeriesFTP;
class TRemoteCopyRclone;
class TRemoteSeriesRclone;
class TRemoteSeriesBySet;
struct TArchiveInfo;

// The catalogue of one set for the restore commands: the set made current, its series read (the FTP series too),
// and the session's cache of fetched archives, removed when the command ends.
class TCliSetCatalogue
{
public:
    // Throws EQuarvoError when there is no settings file or no such set. A server that cannot be reached is
    // reported on standard error; the local archives are listed all the same.
    TCliSetCatalogue(TCliContext &context, const QString &setName);
    ~TCliSetCatalogue();
    TCliSetCatalogue(const TCliSetCatalogue &) = delete;
    TCliSetCatalogue &operator=(const TCliSetCatalogue &) = delete;

    TArchiveCatalogue &Catalogue() { return *FCatalogue; }
    // The archive named (empty: the newest) at place (empty: either, the local one first). Throws EQuarvoError.
    const TArchiveInfo &Choose(const QString &name, const QString &place) const;

private:
    std::unique_ptr<TFTPClient> FClient;
    std::unique_ptr<TRemoteSeriesFTP> FRemote;
    std::unique_ptr<TRemoteCopyRclone> FRclone;
    std::unique_ptr<TRemoteSeriesRclone> FCloud;
    std::unique_ptr<TRemoteSeriesBySet> FBySet;
    std::unique_ptr<TArchiveCache> FCache;
    std::unique_ptr<TArchiveCatalogue> FCatalogue;
};
