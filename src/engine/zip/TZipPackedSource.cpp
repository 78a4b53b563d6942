/*
 * Feeds libzip an entry that a pool worker has already compressed, from memory or from a spill
 * file. The first stat marks the entry's start, blocks in Fetch until the worker's result is
 * there, and reports method, sizes, checksum and time. OPEN returns to the start and, when the
 * archive is encrypted but the worker left the data plain, prepares a cipher and its header. Reads
 * hand over header then data and report progress. After the last byte the outcome goes to the
 * observer and the job goes back to the pool.
 */
#include "engine/zip/TZipPackedSource.h"

#include "engine/zip/TZipFunctionSource.h"

#include "engine/zip/TZipSourceObserver.h"
#include "engine/zip/TZipWorkerPool.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
// Progress reaches the observer in steps of at least 256 KiB, plus whatever remains when the last
// byte is handed over.
constexpr qint64 ProgressStep = 256 * 1024;
} // namespace

zip_source_t *TZipPackedSource::Create(zip_t *archive, TZipWorkerPool &pool, int job, TZipSourceObserver &observer)
{
    return TZipFunctionSource::Adopt(archive, new TZipPackedSource(pool, job, observer));
}

TZipPackedSource::TZipPackedSource(TZipWorkerPool &pool, int job, TZipSourceObserver &observer)
    : FPool(pool)
    , FJob(job)
    , FObserver(observer)
{
    zip_error_init(&FError);
}

TZipPackedSource::~TZipPackedSource()
{
    FPool.Release(FJob);
    zip_error_fini(&FError);
}

// Waits only once: with a result held or the entry finished it returns at once. During the wait
// the observer runs through Idle, and a null result counts as cancelled. The header size is added
// to the compressed size only when this source prepends the header itself.
bool TZipPackedSource::Fetch()
{
    if (FPacked != nullptr || FFinished)
        return true;
    FPacked = FPool.Wait(FJob, [this] { return FObserver.Idle(); });
    if (FPacked == nullptr) {
        zip_error_set(&FError, ZIP_ER_CANCELLED, 0);
        return false;
    }
    FSize = static_cast<zip_uint64_t>(FPacked->Read);
    FCompSize = static_cast<zip_uint64_t>(FPacked->CompSize);
    if (!FPacked->SpillPath.isEmpty()) {
        FSpill.setFileName(FPacked->SpillPath);
        if (!FSpill.open(QIODevice::ReadOnly)) {
            zip_error_set(&FError, ZIP_ER_OPEN, 0);
            return false;
        }
    }
    FCrc = FPacked->Crc;
    FDeflated = FPacked->Deflated;
    FEncrypted = !FPool.Password().isEmpty();
    if (FEncrypted && !FPacked->Encrypted)
        FCompSize += TZipCrypto::HeaderSize;
    return true;
}

zip_int64_t TZipPackedSource::Handle(void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return TZipFunctionSource::ReadCommands();
    case ZIP_SOURCE_STAT: {
        auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &FError);
        if (st == nullptr)
            return -1;
        // FStarted keeps FileStarted to a single call however often libzip asks for stat.
        if (!FStarted) {
            FStarted = true;
            // The same moment as when a file is read by libzip itself: the entry's turn has come.
            FMTime = FPool.File(FJob).MTime;
            FObserver.FileStarted(FPool.File(FJob));
        }
        if (!Fetch())
            return -1;
        zip_stat_init(st);
        // The time must travel here: encrypted entries get a wrong header when it is set any other way.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
        st->size = FSize;
        st->mtime = FMTime;
        st->crc = FCrc;
        st->comp_method = FDeflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
        if (FDeflated) {
            st->valid |= ZIP_STAT_COMP_SIZE;
            st->comp_size = FCompSize;
        }
        // Encrypted already: libzip copies the bytes and writes no data descriptor, which is what the header's
        // check byte (the checksum's, not the time's) requires.
        st->valid |= ZIP_STAT_ENCRYPTION_METHOD;
        st->encryption_method = FEncrypted ? ZIP_EM_TRAD_PKWARE : ZIP_EM_NONE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        if (!Fetch())
            return -1;
        FPosition = 0;
        if (FSpill.isOpen())
            FSpill.seek(0);
        // A new cipher on each open, so a reopened source encrypts from the start again; its
        // header is made from the checksum.
        if (FEncrypted && FPacked != nullptr && !FPacked->Encrypted) {
            FCrypto.emplace(FPool.Password());
            FHeader = FCrypto->Header(FCrc);
        }
        return 0;
    case ZIP_SOURCE_READ:
        return Read(data, length);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&FError, data, length);
    default:
        zip_error_set(&FError, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Example: a 12-byte header, FPosition 5 and length 100 give 7 header bytes, then 93 data bytes
// from data offset 0. Only the data part goes through FCrypto. Spill reads go on from the file's
// position, which follows FPosition because OPEN seeks to 0.
qint64 TZipPackedSource::Copy(char *data, qint64 length)
{
    // The packed bytes as libzip takes them: the header the writer made, then the file's data.
    qint64 done = 0;
    if (FPosition < FHeader.size()) {
        done = std::min<qint64>(length, FHeader.size() - FPosition);
        std::memcpy(data, FHeader.constData() + FPosition, static_cast<std::size_t>(done));
    }
    const qint64 rest = length - done;
    if (rest > 0) {
        char *target = data + done;
        if (FSpill.isOpen()) {
            if (FSpill.read(target, rest) != rest)
                return -1;
        } else {
            std::memcpy(target, FPacked->Data.constData() + (FPosition + done - FHeader.size()),
                        static_cast<std::size_t>(rest));
        }
        if (FCrypto)
            FCrypto->Encrypt(target, rest);
    }
    return length;
}

zip_int64_t TZipPackedSource::Read(void *data, zip_uint64_t length)
{
    if (FFinished || FPacked == nullptr)
        return 0;
    // total is the packed size including any prepended header; n is what is left of it, capped by
    // libzip's buffer.
    const auto total = static_cast<qint64>(FCompSize);
    const qint64 n = std::min<qint64>(static_cast<qint64>(length), total - FPosition);
    if (n > 0) {
        if (Copy(static_cast<char *>(data), n) != n) {
            zip_error_set(&FError, ZIP_ER_READ, EIO);
            return -1;
        }
        FPosition += n;
    }
    // Progress counts the file's bytes, in proportion to the packed bytes handed over.
    const qint64 done =
        total == 0 ? FPacked->Read : static_cast<qint64>(static_cast<double>(FPacked->Read) * FPosition / total);
    FUnreported += done - FReported;
    FReported = done;
    if (FUnreported >= ProgressStep || (FPosition == total && FUnreported > 0)) {
        const qint64 step = FUnreported;
        FUnreported = 0;
        if (!FObserver.FileProgress(step)) {
            zip_error_set(&FError, ZIP_ER_CANCELLED, 0);
            return -1;
        }
    }
    // After the last byte the result is dropped and the job released; stat still answers from the
    // copied fields, and later reads return 0.
    if (FPosition == total) {
        FFinished = true;
        ReportFinished(*FPacked, FObserver);
        FPacked = nullptr;
        FSpill.close();
        FPool.Release(FJob);
    }
    return n;
}

// Only a Stored outcome is checked again: a current size that differs from what the worker read
// turns it into SizeChanged with the new size. A failed stat leaves the outcome unchanged.
void TZipPackedSource::ReportFinished(const TZipPackedFile &packed, TZipSourceObserver &observer)
{
    // The worker read the file earlier; one that has changed since is no longer what the archive holds.
    TZipSourceFile file = packed.File;
    TZipSourceObserver::TOutcome outcome = packed.Outcome;
    struct stat now;
    if (outcome == TZipSourceObserver::Stored && ::stat(QFile::encodeName(file.Path).constData(), &now) == 0 &&
        now.st_size != packed.Read) {
        outcome = TZipSourceObserver::SizeChanged;
        file.Size = now.st_size;
    }
    observer.FileFinished(file, outcome, packed.Read, packed.Reason);
}
