#pragma once

#include "engine/TExcludeMasks.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// Sizes at or above this are reported: 2 GiB minus 16 bytes.
constexpr qint64 DefaultMaxFileSize = 0x7FFFFFF0;

class TFilesList;
using TFileTooBigEvent = std::function<void(TFilesList &sender, const QString &fileName, qint64 size)>;

// The file specifications of one source object: its own path for a single file, or one wildcard specification
// (directory + "/" + mask) per directory that holds files. Insertion order, duplicates allowed.
class TFilesList : public QStringList
{
public:
    bool DirMode = false;
    qint64 MaxFileSize = DefaultMaxFileSize;
    TFileTooBigEvent OnFileTooBig;
    // Called at the start of every directory scanned.
    std::function<void()> ProcessMessages;
    // What ScanDir leaves out below its directory: excluded folders are never entered, and a directory with
    // excluded files is given as its remaining files instead of one wildcard specification.
    TExcludeMasks Exclude;

    // Size of a file, or of the first entry matching a wildcard specification; -1 for a directory or nothing.
    static qint64 FileSizeOf(const QString &path);

    // Checks the entry exists (a file, or in DirMode the directory part), reports its size when too big, appends
    // it and returns its index. Throws EQuarvoError when it does not exist.
    qsizetype Add(const QString &entry);

    // Adds one specification per directory holding files matching mask, top directory first; with subdirectories
    // also reports every too-big file of the tree. Recycle-bin folders are skipped below the top when asked, and a
    // directory reached a second time (through a link) is not entered again.
    void ScanDir(const QString &directory, const QString &mask, bool excludeRecycleBin, bool withSubdirs);

    // Whether a directory is a recycle-bin folder (.Trash, .Trash-<uid>, or the user's Trash folder).
    static bool IsRecycleBin(const QString &directory);
    // Whether a name matches a mask; "*" and "*.*" match every name.
    static bool MatchesMask(const QString &name, const QString &mask);

private:
    void Scan(const QString &directory, const QString &mask, bool excludeRecycleBin, bool withSubdirs,
              QSet<QString> &visited);
    bool Excluded(const QString &path, bool isDir) const;

    QString FRoot;
};
