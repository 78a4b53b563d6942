#pragma once

#include "engine/restore/TArchiveEntry.h"
#include "platform/TDateTime.h"

#include <QString>

#include <vector>

// The entries of one archive, read from its central directory alone. Archives of our own writer are read by the
// zip component's directory reader; anything else (ZIP64, names in the old DOS code page) through libzip.
class TArchiveContents
{
public:
    // Throws EQuarvoError with a German message when the file is no readable archive.
    static TArchiveContents Read(const QString &path);

    const std::vector<TArchiveEntry> &Entries() const { return FEntries; }
    // Whether the direct reader of the test after writing can read every entry.
    bool Direct() const { return FDirect; }
    TDateTime Newest() const { return FNewest; }
    int FileCount() const { return FFiles; }

private:
    void Index();

    std::vector<TArchiveEntry> FEntries;
    bool FDirect = false;
    TDateTime FNewest = 0.0;
    int FFiles = 0;
};
