#pragma once

#include "engine/TExcludeMasks.h"

#include <QString>
#include <functional>

class TCustomBackupFile;
class TBackupLog;
class TClock;

// The header block a run writes at the start of a set's log, and the sizes and free-space texts it shows.
class TLogHeader
{
public:
    struct TSourceSize
    {
        qint64 Bytes = 0;
        qint64 Files = 0;
    };

    // What the header says about the program and the system it runs on.
    QString FileVersion;       // the program's own when left empty
    QString SystemVersionText; // "Linux (6.1)"; filled from the running kernel when left empty
    int DllVersion = 0;

    // Writes the block for the set; returns SourceBytes. sizeWarning receives the text of the size warning (without
    // timestamp) when the sources are too much for one archive.
    qint64 Write(const TCustomBackupFile &set, TBackupLog &log,
                 const std::function<void(const QString &)> &sizeWarning);

    // Size and file count of a source object; names beginning with "." add their size but are not counted and not
    // descended into. What the masks leave out is neither counted nor entered.
    static TSourceSize SourceSize(const QString &path, bool withSubdirs, const TExcludeMasks &exclude = {});
    // Free space on the directory's volume: "%.2n GB", "%.2n MB" or "%.2n KB".
    static QString FreeSpaceText(const QString &directory);
    static QString CompressionName(int compression);
    static QString KernelVersionText();
};
