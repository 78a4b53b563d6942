#pragma once

#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

class TArchiveCatalogue;
struct TArchiveInfo;

// One version of a file: what it held, and every archive that holds exactly that (same size, time and checksum).
struct TFileVersion
{
    QString Path;
    TDateTime Time = 0.0;
    qint64 Size = 0;
    quint32 Crc = 0;
    // The archives holding it, newest archive first; each as "name" with its place.
    QStringList Archives;
    QStringList Places;
};

// The versions of files across a set's archives. Remote archives are fetched for this (into the session's cache);
// an archive that cannot be read is left out and named in Unreadable.
class TFileVersions
{
public:
    explicit TFileVersions(TArchiveCatalogue &catalogue);

    // Versions of the file with that original path, newest first.
    std::vector<TFileVersion> Of(const QString &path);
    // Versions of every file whose name (the last part of its path) contains text, ignoring case; newest first
    // within a path, paths in order. At most limit versions.
    std::vector<TFileVersion> Search(const QString &text, int limit = 1000);
    QStringList Unreadable() const { return FUnreadable; }

private:
    template <typename Match> std::vector<TFileVersion> Collect(Match match, int limit);

    TArchiveCatalogue &FCatalogue;
    QStringList FUnreadable;
};
