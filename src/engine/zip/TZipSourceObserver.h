#pragma once

#include "engine/zip/TZipFileSpecs.h"

// How a file source tells the add operation what happens to its file while libzip pulls it.
class TZipSourceObserver
{
public:
    enum TOutcome { Stored, SizeChanged, Failed };

    virtual ~TZipSourceObserver() = default;
    // The file is about to be read for the first time.
    virtual void FileStarted(const TZipSourceFile &file) = 0;
    // Called while a source waits for work done elsewhere; false asks it to stop (cancel).
    virtual bool Idle() = 0;
    // Bytes of the file just read; false asks the source to stop (cancel).
    virtual bool FileProgress(qint64 bytes) = 0;
    // The file has been read to its end (or could not be read: reason says why).
    virtual void FileFinished(const TZipSourceFile &file, TOutcome outcome, qint64 bytesRead,
                              const QString &reason) = 0;
};
