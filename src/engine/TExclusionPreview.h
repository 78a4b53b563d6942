#pragma once

#include "engine/TExcludeMasks.h"

#include <QStringList>
#include <atomic>

// How much the exclusion masks leave out of a set's sources: the files a run would have taken without them.
// Meant for a background thread; it only reads the file system.
class TExclusionPreview
{
public:
    struct TResult
    {
        qint64 Files = 0;
        qint64 Bytes = 0;
        bool Complete = true; // false when stopped early
    };

    // Single-file sources are never left out. Links to folders are not followed. Checks stop between entries.
    static TResult Measure(const QStringList &sources, bool withSubdirs, const TExcludeMasks &masks,
                           const std::atomic<bool> &stop);

    // "n Dateien, x MB werden ausgelassen"
    static QString Text(const TResult &result);
};
