#pragma once

#include "engine/restore/TArchiveContents.h"
#include "platform/TDateTime.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TArchiveCache;
class TCustomBackupFile;
class TRemoteSeries;

// One archive of a set's series, wherever it lies.
struct TArchiveInfo
{
    QString Name;  // file name, e.g. "B0003.zip"
    QString Place; // "lokal", or the remote's place ("ftp")
    int Number = -1;
    TDateTime Newest = 0.0; // time of its newest entry; for a remote archive not read yet, the listing's time
    int Files = -1;         // -1 while a remote archive has not been read
    qint64 Size = 0;
    QString LocalPath;          // local archives: the file itself
    QStringList Volumes;        // a spanned archive: its volumes in order, the last being the archive's own name
    QStringList MissingVolumes; // volumes of a spanned archive that are not there
    bool IsRemote() const { return Place != Local(); }
    static QString Local() { return QStringLiteral("lokal"); }
};

// The archives of the current set: its local series in the destination folder (including an update series, its
// parked archive and a spanned archive), and its series on a remote. A remote archive is fetched into the session's
// cache only when its contents are needed.
class TArchiveCatalogue
{
public:
    // set must stay the current set while the catalogue is used; cache and remote are borrowed (remote may be null).
    TArchiveCatalogue(const TCustomBackupFile &set, TArchiveCache &cache, TRemoteSeries *remote = nullptr);
    ~TArchiveCatalogue();

    // Reads the series again, newest first. A remote that cannot be reached is reported in RemoteError(); the local
    // archives are listed all the same.
    const std::vector<TArchiveInfo> &Refresh();
    const std::vector<TArchiveInfo> &Archives() const { return FArchives; }
    QString RemoteError() const { return FRemoteError; }
    // The archive of that name (place empty: the local one before a remote one), or nullptr.
    const TArchiveInfo *Find(const QString &name, const QString &place = {}) const;

    // The entries of an archive; a remote one is fetched first, and its row then shows what was read.
    // Throws EQuarvoError (German) when it cannot be read, or when a volume of a spanned archive is missing.
    const TArchiveContents &Contents(const TArchiveInfo &archive);
    // A readable local file holding the archive (the archive itself, the cached copy, or the joined volumes).
    QString LocalFile(const TArchiveInfo &archive);
    const TCustomBackupFile &Set() const { return FSet; }

private:
    void ListLocal();
    void ListRemote();
    static QString Key(const TArchiveInfo &archive);
    TArchiveInfo *Mutable(const TArchiveInfo &archive);

    const TCustomBackupFile &FSet;
    TArchiveCache &FCache;
    TRemoteSeries *FRemote;
    std::vector<TArchiveInfo> FArchives;
    QHash<QString, std::shared_ptr<TArchiveContents>> FContents;
    QHash<QString, QString> FFiles;
    QString FRemoteError;
};
