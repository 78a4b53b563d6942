#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <ctime>
#include <functional>
#include <vector>

// One file found for an archive: where it lies, the name it gets in the archive, its size and time when found.
struct TZipSourceFile
{
    QString Path;
    QString EntryName;
    qint64 Size = 0;
    std::time_t MTime = 0;
    quint32 Mode = 0644; // permission bits, stored in the entry so that restore can give them back
};

// Expands file specifications: a file path, or a directory followed by a wildcard mask (* and ?; "*.*" and "*" take
// every file). Masks never descend into subdirectories. Only regular files (or links to them) are taken.
class TZipFileSpecs
{
public:
    bool IncludeHidden = false; // names beginning with "."
    bool KeepDirNames = true;   // entry name is the absolute path without the leading "/"; otherwise the file name
    // Called for a specification that matches no file (a missing file or directory).
    std::function<void(const QString &spec)> OnNoMatch = [](const QString &) {};
    // A file whose name is no valid text in the system's encoding: it is found, but cannot be read by that name.
    std::function<void(const QString &path)> OnUnreadableName = [](const QString &) {};

    // The files in specification order, each directory's files sorted by name; a file named twice appears once.
    // found sees each file as soon as it is taken, in the same order.
    QList<TZipSourceFile> Expand(const QStringList &specs,
                                 const std::function<void(const TZipSourceFile &)> &found = {}) const;

    static bool MatchesMask(const QString &name, const QString &mask);
    static bool IsWildcard(const QString &spec);

private:
    struct TListing
    {
        bool Exists = true; // false: no such folder or file
        std::vector<TZipSourceFile> Files;
        QStringList Unreadable;
    };
    // One specification's files; safe to call on any thread.
    TListing List(const QString &spec) const;
    // The files of one directory that match mask, sorted by name; false when there is no such directory.
    bool ListDirectory(const QString &directory, const QString &mask, TListing &listing) const;
};
