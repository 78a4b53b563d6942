#pragma once

#include "engine/zip/TZipCrypto.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <zip.h>

#include <ctime>
#include <optional>

class TZipSourceObserver;
class TZipWorkerPool;
struct TZipPackedFile;

// A libzip source that hands over a file a worker has already compressed: its stat names the method, both sizes,
// the checksum and the time, so libzip copies the bytes as they are (and encrypts them when asked). When libzip
// reaches the entry and the worker is not done yet, the source waits for it.
class TZipPackedSource
{
public:
    static zip_source_t *Create(zip_t *archive, TZipWorkerPool &pool, int job, TZipSourceObserver &observer);
    // Tells the observer how a packed file ended, once its bytes are in the archive.
    static void ReportFinished(const TZipPackedFile &packed, TZipSourceObserver &observer);

private:
    TZipPackedSource(TZipWorkerPool &pool, int job, TZipSourceObserver &observer);
    ~TZipPackedSource();
    friend struct TZipFunctionSource;
    zip_int64_t Handle(void *data, zip_uint64_t length, zip_source_cmd_t command);
    bool Fetch();
    zip_int64_t Read(void *data, zip_uint64_t length);
    qint64 Copy(char *data, qint64 length);

    TZipWorkerPool &FPool;
    int FJob;
    TZipSourceObserver &FObserver;
    zip_error_t FError;
    const TZipPackedFile *FPacked = nullptr;
    QFile FSpill; // the compressed data of a large file
    // Data the workers left unencrypted although the archive is encrypted (large files) are encrypted here, behind
    // their header.
    std::optional<TZipCrypto> FCrypto;
    QByteArray FHeader;
    bool FStarted = false;
    bool FFinished = false;
    qint64 FPosition = 0; // bytes of the packed data handed to libzip
    qint64 FReported = 0; // bytes of the file reported as processed
    qint64 FUnreported = 0;
    // What libzip asks for again after the data are gone.
    zip_uint64_t FSize = 0;
    zip_uint64_t FCompSize = 0;
    zip_uint32_t FCrc = 0;
    std::time_t FMTime = 0;
    bool FDeflated = false;
    bool FEncrypted = false;
};
