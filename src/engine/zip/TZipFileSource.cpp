/*
 * Serves one file on disk to libzip as a read source; it is created through TZipFunctionSource, so
 * libzip owns it and deletes it. libzip drives it through Handle. OPEN reopens the file and resets
 * the pass count, READ goes to Read, and CLOSE closes the file. Read reports progress to the
 * observer in steps, turns any read failure into an end of data, and calls Finish to report the
 * outcome once. FFailed stays set once set, so any later pass ends at once with no data.
 */
#include "engine/zip/TZipFileSource.h"

#include "engine/zip/TZipFunctionSource.h"

#include "engine/zip/TZipSourceObserver.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Progress is reported in steps of this size, so the user interface is not flooded with events.
constexpr qint64 ProgressStep = 256 * 1024;
} // namespace

zip_source_t *TZipFileSource::Create(zip_t *archive, const TZipSourceFile &file, TZipSourceObserver &observer)
{
    return TZipFunctionSource::Adopt(archive, new TZipFileSource(file, observer));
}

TZipFileSource::TZipFileSource(const TZipSourceFile &file, TZipSourceObserver &observer)
    : FFile(file)
    , FObserver(observer)
{
    zip_error_init(&FError);
}

TZipFileSource::~TZipFileSource()
{
    if (FHandle >= 0)
        ::close(FHandle);
    zip_error_fini(&FError);
}

zip_int64_t TZipFileSource::Handle(void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return TZipFunctionSource::ReadCommands();
    case ZIP_SOURCE_STAT:
        return TZipFunctionSource::StatSizeAndTime(data, length, &FError, static_cast<zip_uint64_t>(FFile.Size),
                                                   FFile.MTime);
    case ZIP_SOURCE_OPEN:
        // libzip may open a source more than once; the observer hears FileStarted only on the
        // first OPEN.
        if (!FStarted) {
            FStarted = true;
            FObserver.FileStarted(FFile);
        }
        FRead = 0;
        if (FHandle >= 0) {
            ::close(FHandle);
            FHandle = -1;
        }
        // After a failure nothing is opened again, and Read ends the pass at once with zero bytes.
        if (!FFailed) {
            FHandle = ::open(QFile::encodeName(FFile.Path).constData(), O_RDONLY | O_CLOEXEC);
            if (FHandle < 0) {
                FFailed = true;
                FFailure = QString::fromLocal8Bit(std::strerror(errno));
            }
        }
        return 0;
    case ZIP_SOURCE_READ:
        return Read(data, length);
    case ZIP_SOURCE_CLOSE:
        if (FHandle >= 0) {
            ::close(FHandle);
            FHandle = -1;
        }
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&FError, data, length);
    default:
        zip_error_set(&FError, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

zip_int64_t TZipFileSource::Read(void *data, zip_uint64_t length)
{
    if (FFailed || FHandle < 0) {
        Finish();
        return 0;
    }
    ssize_t got;
    do {
        got = ::read(FHandle, data, length);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        FFailed = true;
        FFailure = QString::fromLocal8Bit(std::strerror(errno));
        Finish();
        return 0;
    }
    if (got == 0) {
        Finish();
        return 0;
    }
    FRead += got;
    // Only bytes beyond the furthest point any pass has reached are counted. Example: after a
    // first pass of 300 KB, a second pass that reads 100 KB leaves FRead below FReported and adds
    // nothing.
    if (FRead > FReported) {
        FUnreported += FRead - FReported;
        FReported = FRead;
    }
    if (FUnreported >= ProgressStep) {
        const qint64 step = FUnreported;
        FUnreported = 0;
        // Returning -1 with ZIP_ER_CANCELLED ends libzip's writing; Finish is not called on this
        // path.
        if (!FObserver.FileProgress(step)) {
            zip_error_set(&FError, ZIP_ER_CANCELLED, 0);
            return -1;
        }
    }
    return got;
}

void TZipFileSource::Finish()
{
    // Guards against reporting twice when libzip reads again after the end of data.
    if (FFinished)
        return;
    FFinished = true;
    FlushProgress();
    TZipSourceObserver::TOutcome outcome = TZipSourceObserver::Stored;
    if (FFailed)
        outcome = TZipSourceObserver::Failed;
    else if (FRead != FFile.Size)
        outcome = TZipSourceObserver::SizeChanged;
    FObserver.FileFinished(FFile, outcome, FRead, FFailure);
}

void TZipFileSource::FlushProgress()
{
    if (FUnreported > 0) {
        const qint64 step = FUnreported;
        FUnreported = 0;
        // The observer's cancel answer is ignored here; only Read acts on it.
        FObserver.FileProgress(step);
    }
}
