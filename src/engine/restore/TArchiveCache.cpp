/*
 * Keeps fetched archives as numbered files in a temporary folder of its own, which is removed with
 * the object. Get returns a held path and moves it to the front of the list, or fetches a new file
 * and then removes files from the back until the limit holds.
 */
#include "engine/restore/TArchiveCache.h"

#include "platform/EQuarvoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TArchiveCache::TArchiveCache(const QString &tempFolder, qint64 limit)
    : FLimit(limit)
{
    // A temporary folder that is empty or not an existing folder falls back to the system's
    // temporary folder.
    const QString base = !tempFolder.isEmpty() && QFileInfo(tempFolder).isDir() ? tempFolder : QDir::tempPath();
    FFolder = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("QRestore-XXXXXX")));
}

TArchiveCache::~TArchiveCache() = default;

QString TArchiveCache::Folder() const
{
    return FFolder->path();
}

qint64 TArchiveCache::HeldBytes() const
{
    qint64 held = 0;
    for (const TItem &item : FItems)
        held += item.Size;
    return held;
}

QString TArchiveCache::Get(const QString &key, const std::function<void(const QString &)> &fetch)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (it->Key == key) {
            FItems.splice(FItems.begin(), FItems, it);
            return FItems.front().Path;
        }
    }
    if (!FFolder->isValid())
        throw EQuarvoError(QStringLiteral("Im temporären Ordner kann kein Arbeitsordner angelegt werden: %1")
                               .arg(FFolder->errorString()));
    // The counter only grows, so a new fetch never lands on the path of a file still held.
    const QString path = FFolder->filePath(QStringLiteral("Archiv%1.zip").arg(++FNext));
    try {
        fetch(path);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    FItems.push_front({key, path, QFileInfo(path).size()});
    MakeRoom(key);
    return path;
}

void TArchiveCache::MakeRoom(const QString &keep)
{
    // The new item sits at the front, so the loop stops before removing it; one archive larger
    // than the limit is still kept.
    while (HeldBytes() > FLimit && FItems.size() > 1 && FItems.back().Key != keep) {
        QFile::remove(FItems.back().Path);
        FItems.pop_back();
    }
}
