#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <functional>
#include <list>
#include <memory>

// Remote archives fetched for one session: a folder of its own in the temporary folder, at most Limit bytes of
// archives (the least recently used go first, never the one just asked for), removed with the session.
class TArchiveCache
{
public:
    static constexpr qint64 DefaultLimit = 2LL * 1024 * 1024 * 1024;

    explicit TArchiveCache(const QString &tempFolder, qint64 limit = DefaultLimit);
    ~TArchiveCache();
    TArchiveCache(const TArchiveCache &) = delete;
    TArchiveCache &operator=(const TArchiveCache &) = delete;

    // The local copy of a remote archive, fetched with fetch(localPath) when it is not held yet. key names the
    // archive on its remote (place, name, size and time, so that a changed archive is fetched again).
    // A failed fetch leaves nothing behind and passes its error on.
    QString Get(const QString &key, const std::function<void(const QString &localPath)> &fetch);
    qint64 HeldBytes() const;
    QString Folder() const;

private:
    struct TItem
    {
        QString Key;
        QString Path;
        qint64 Size = 0;
    };
    void MakeRoom(const QString &keep);

    std::unique_ptr<QTemporaryDir> FFolder;
    qint64 FLimit;
    std::list<TItem> FItems; // most recently used first
    int FNext = 0;
};
