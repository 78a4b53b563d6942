#pragma once

#include "engine/zip/TZipFileSpecs.h"

#include <zip.h>

class TZipSourceObserver;

// A libzip source that reads one file from disk when libzip pulls it during zip_close. The time travels in the
// source's stat: encrypted entries get a wrong header when their time is set any other way.
// A file that cannot be opened or read yields an empty entry and is reported as failed, because an error returned
// to libzip would end the whole archive; the caller removes such entries afterwards.
class TZipFileSource
{
public:
    static zip_source_t *Create(zip_t *archive, const TZipSourceFile &file, TZipSourceObserver &observer);

private:
    TZipFileSource(const TZipSourceFile &file, TZipSourceObserver &observer);
    ~TZipFileSource();
    friend struct TZipFunctionSource;
    zip_int64_t Handle(void *data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t Read(void *data, zip_uint64_t length);
    void Finish();
    void FlushProgress();

    TZipSourceFile FFile;
    TZipSourceObserver &FObserver;
    zip_error_t FError;
    int FHandle = -1;
    bool FStarted = false;
    bool FFinished = false;
    bool FFailed = false;
    QString FFailure;
    qint64 FRead = 0;     // bytes read in the current pass
    qint64 FReported = 0; // bytes already reported (libzip may read a source twice)
    qint64 FUnreported = 0;
};
