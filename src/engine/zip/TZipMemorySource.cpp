/*
 * Serves bytes held in a QByteArray to libzip as a read-only source whose stat gives their size
 * and the stored time. Create passes a new instance to TZipFunctionSource::Adopt and returns the
 * resulting source, and Handle answers each command libzip sends.
 */
#include "engine/zip/TZipMemorySource.h"

#include "engine/zip/TZipFunctionSource.h"

#include <algorithm>
#include <cstring>

zip_source_t *TZipMemorySource::Create(zip_t *archive, QByteArray bytes, std::time_t mtime)
{
    return TZipFunctionSource::Adopt(archive, new TZipMemorySource(std::move(bytes), mtime));
}

TZipMemorySource::TZipMemorySource(QByteArray bytes, std::time_t mtime)
    : FBytes(std::move(bytes))
    , FMTime(mtime)
{
    zip_error_init(&FError);
}

TZipMemorySource::~TZipMemorySource()
{
    zip_error_fini(&FError);
}

zip_int64_t TZipMemorySource::Handle(void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return TZipFunctionSource::ReadCommands();
    case ZIP_SOURCE_STAT:
        return TZipFunctionSource::StatSizeAndTime(data, length, &FError, static_cast<zip_uint64_t>(FBytes.size()),
                                                   FMTime);
    case ZIP_SOURCE_OPEN:
        FPosition = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Each read copies from FPosition on, at most what is left, and returns 0 once everything
        // is out, which ends the data for libzip; OPEN resets the position so a second pass starts
        // over.
        const auto n = static_cast<qsizetype>(std::min<zip_uint64_t>(length, FBytes.size() - FPosition));
        std::memcpy(data, FBytes.constData() + FPosition, static_cast<std::size_t>(n));
        FPosition += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&FError, data, length);
    default:
        zip_error_set(&FError, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}
