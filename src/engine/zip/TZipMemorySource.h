#pragma once

#include <QByteArray>

#include <ctime>

#include <zip.h>

// A libzip source over bytes in memory that carries their time: with traditional encryption the header is derived
// from the time the source reports, so a time set on the entry afterwards would not match it.
class TZipMemorySource
{
public:
    static zip_source_t *Create(zip_t *archive, QByteArray bytes, std::time_t mtime);

private:
    TZipMemorySource(QByteArray bytes, std::time_t mtime);
    ~TZipMemorySource();
    friend struct TZipFunctionSource;
    zip_int64_t Handle(void *data, zip_uint64_t length, zip_source_cmd_t command);

    QByteArray FBytes;
    std::time_t FMTime;
    qsizetype FPosition = 0;
    zip_error_t FError;
};
