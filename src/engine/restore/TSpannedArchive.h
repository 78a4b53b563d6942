#pragma once

#include <QString>
#include <QStringList>

// A split archive of PKWARE's convention (name.z01, name.z02, ..., name.zip) as the span writer leaves it.
class TSpannedArchive
{
public:
    // The volumes the archive at lastVolume (name.zip) consists of, in order; just itself when it is not split.
    static QStringList Volumes(const QString &lastVolume);
    // Joins the volumes into one ordinary archive at target, every offset counted from its start.
    // Throws EQuarvoError (German) when a volume is missing or the archive cannot be joined.
    static void Join(const QStringList &volumes, const QString &target);
};
