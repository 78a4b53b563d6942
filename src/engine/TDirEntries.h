#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// The entries of one directory with what the source scans need of each, read with one stat call per entry: folders
// with hundreds of thousands of files make any more than that the larger part of a backup's time.
class TDirEntries
{
public:
    struct TEntry
    {
        QString Name;
        bool IsDir = false; // links count as what they lead to
        qint64 Size = 0;    // 0 for a folder, and for a link that leads nowhere (as QFileInfo has it)
    };

    // Every entry but "." and "..", in the order the system lists them; nothing for a folder that cannot be read.
    static std::vector<TEntry> List(const QString &directory);
    // An entry's path as QDir gives it: the folder without trailing slashes, then "/" and the name.
    static QString PathOf(const QString &directory, const QString &name);
};
