/*
 * Lists a set's archives from its destination folder and, when the set uses FTP or cloud, from the
 * remote, and reads their contents on demand. Refresh rebuilds the rows; Contents and LocalFile
 * serve one row and memoise their results by place and name in FContents and FFiles. LocalFile
 * downloads a remote archive or joins a spanned one through the borrowed cache. Reading a remote
 * archive's contents writes its newest time and file count back into its row. Refresh drops only
 * the local entries of both memos; remote ones last as long as the catalogue.
 */
#include "engine/restore/TArchiveCatalogue.h"

#include "engine/restore/TArchiveCache.h"
#include "engine/restore/TRemoteSeries.h"
#include "engine/restore/TSpannedArchive.h"
#include "platform/EQuarvoError.h"
#include "settings/TCustomBackupFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The number of a series name (base + four digits + ".zip"), or -1.
int SeriesNumber(const QString &name, const QString &base)
{
    if (name.size() != base.size() + 8 || !name.startsWith(base) || !name.endsWith(QLatin1String(".zip")))
        return -1;
    bool ok = false;
    const int number = name.mid(base.size(), 4).toInt(&ok);
    // Example with base "B": "B0003.zip" has 9 = 1 + 8 characters and gives 3; "B+003.zip" passes
    // toInt but fails the digit check and gives -1.
    return ok && name.mid(base.size(), 4).front().isDigit() ? number : -1;
}

QString BaseName(const TCustomBackupFile &set)
{
    const QString base = set.BackupFilename();
    // An empty backup filename stands for "B", and both listings use the same base.
    return base.isEmpty() ? QStringLiteral("B") : base;
}

} // namespace

TArchiveCatalogue::TArchiveCatalogue(const TCustomBackupFile &set, TArchiveCache &cache, TRemoteSeries *remote)
    : FSet(set)
    , FCache(cache)
    , FRemote(remote)
{}

TArchiveCatalogue::~TArchiveCatalogue() = default;

QString TArchiveCatalogue::Key(const TArchiveInfo &archive)
{
    // Example: "lokal/B0003.zip" for a local archive; Refresh finds the local memo entries by this
    // prefix.
    return archive.Place + u'/' + archive.Name;
}

const std::vector<TArchiveInfo> &TArchiveCatalogue::Refresh()
{
    FArchives.clear();
    FRemoteError.clear();
    // Local archives may have changed since (a backup ran); remote ones stay as fetched for the session.
    const auto local = [](auto it) { return it.key().startsWith(TArchiveInfo::Local() + u'/'); };
    FContents.removeIf(local);
    FFiles.removeIf(local);
    ListLocal();
    if (FRemote && (FSet.UseFTP() || FSet.UseCloud()))
        ListRemote();
    // Newest first by what the archives hold; the number decides between equal times (age is read from it).
    std::stable_sort(FArchives.begin(), FArchives.end(), [](const TArchiveInfo &a, const TArchiveInfo &b) {
        if (a.Newest != b.Newest)
            return a.Newest > b.Newest;
        return a.Number > b.Number;
    });
    return FArchives;
}

void TArchiveCatalogue::ListLocal()
{
    const QString folder = FSet.DestDir();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString base = BaseName(FSet);
    const QDir dir(folder);
    // The wildcard only narrows the listing; SeriesNumber then drops names whose four characters
    // are not a plain number.
    for (const QFileInfo &file : dir.entryInfoList({base + QStringLiteral("????.zip")}, QDir::Files, QDir::Name)) {
        const int number = SeriesNumber(file.fileName(), base);
        if (number < 0)
            continue;
        TArchiveInfo archive;
        archive.Name = file.fileName();
        archive.Place = TArchiveInfo::Local();
        archive.Number = number;
        archive.LocalPath = file.absoluteFilePath();
        archive.Volumes = TSpannedArchive::Volumes(archive.LocalPath);
        // A volume that is not there is recorded instead of counted, and it keeps the contents
        // below from being read.
        for (const QString &volume : archive.Volumes) {
            const QFileInfo part(volume);
            if (part.isFile())
                archive.Size += part.size();
            else
                archive.MissingVolumes.append(part.fileName());
        }
        // Reading here also fills FContents, so a later Contents call for this row costs nothing;
        // when reading fails, Newest stays 0 and Files -1, which sorts the archive after every
        // dated one.
        if (archive.MissingVolumes.isEmpty()) {
            try {
                const TArchiveContents &contents = Contents(archive);
                archive.Newest = contents.Newest();
                archive.Files = contents.FileCount();
            } catch (const EQuarvoError &) {
                // listed all the same; reading it again says what is wrong
            }
        }
        FArchives.push_back(std::move(archive));
    }
}

void TArchiveCatalogue::ListRemote()
{
    const QString base = BaseName(FSet);
    std::vector<TRemoteArchive> files;
    try {
        files = FRemote->List(FSet);
    } catch (const EQuarvoError &e) {
        // The remote then contributes no rows; the local rows already listed stay.
        FRemoteError = e.Message();
        return;
    }
    for (const TRemoteArchive &file : files) {
        const int number = SeriesNumber(file.Name, base);
        if (number < 0)
            continue;
        TArchiveInfo archive;
        archive.Name = file.Name;
        archive.Place = FRemote->Place();
        archive.Number = number;
        archive.Newest = file.Modified;
        archive.Size = file.Size;
        // A remote archive read earlier in the session shows its real newest entry and file count
        // instead of the listing's time.
        if (const auto it = FContents.constFind(Key(archive)); it != FContents.cend()) {
            archive.Newest = (*it)->Newest();
            archive.Files = (*it)->FileCount();
        }
        FArchives.push_back(std::move(archive));
    }
}

const TArchiveInfo *TArchiveCatalogue::Find(const QString &name, const QString &place) const
{
    const TArchiveInfo *found = nullptr;
    for (const TArchiveInfo &archive : FArchives) {
        if (archive.Name != name || (!place.isEmpty() && archive.Place != place))
            continue;
        // A local match replaces an earlier remote one but never the other way round, so with an
        // empty place the local archive wins.
        if (!found || (found->IsRemote() && !archive.IsRemote()))
            found = &archive;
    }
    return found;
}

TArchiveInfo *TArchiveCatalogue::Mutable(const TArchiveInfo &archive)
{
    for (TArchiveInfo &candidate : FArchives) {
        if (candidate.Name == archive.Name && candidate.Place == archive.Place)
            return &candidate;
    }
    return nullptr;
}

QString TArchiveCatalogue::LocalFile(const TArchiveInfo &archive)
{
    const QString key = Key(archive);
    // A memoised path is reused only while the file still exists, since the cache may have removed
    // it to make room.
    if (const auto it = FFiles.constFind(key); it != FFiles.cend() && QFileInfo(*it).isFile())
        return *it;
    QString path;
    if (archive.IsRemote()) {
        if (!FRemote || archive.Place != FRemote->Place())
            throw EQuarvoError(QStringLiteral("Das Archiv \"%1\" ist nicht erreichbar.").arg(archive.Name));
        // Size and time are part of the key, so a changed remote archive gets a new cache entry
        // and is fetched again.
        const QString cacheKey =
            QStringLiteral("%1/%2/%3/%4").arg(archive.Place, archive.Name).arg(archive.Size).arg(archive.Newest);
        path =
            FCache.Get(cacheKey, [&](const QString &localPath) { FRemote->Download(FSet, archive.Name, localPath); });
    } else if (archive.Volumes.size() > 1) {
        if (!archive.MissingVolumes.isEmpty())
            throw EQuarvoError(QStringLiteral("Der Teil \"%1\" des geteilten Archivs \"%2\" fehlt.")
                                   .arg(archive.MissingVolumes.first(), archive.Name));
        path = FCache.Get(QStringLiteral("%1/%2/joined").arg(archive.Place, archive.LocalPath),
                          [&](const QString &localPath) { TSpannedArchive::Join(archive.Volumes, localPath); });
    } else {
        path = archive.LocalPath;
    }
    FFiles.insert(key, path);
    return path;
}

const TArchiveContents &TArchiveCatalogue::Contents(const TArchiveInfo &archive)
{
    const QString key = Key(archive);
    if (const auto it = FContents.constFind(key); it != FContents.cend())
        return **it;
    // The shared_ptr keeps the contents at a fixed address, so the returned reference stays valid
    // when later inserts make the hash move its values.
    auto contents = std::make_shared<TArchiveContents>(TArchiveContents::Read(LocalFile(archive)));
    FContents.insert(key, contents);
    // Local rows got these values in ListLocal; only a remote row needs them after its download.
    if (TArchiveInfo *row = Mutable(archive); row && row->IsRemote()) {
        row->Newest = contents->Newest();
        row->Files = contents->FileCount();
    }
    return *contents;
}
