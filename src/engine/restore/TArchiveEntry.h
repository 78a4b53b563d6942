#pragma once

#include "platform/TDateTime.h"

#include <QString>
#include <QtGlobal>

#include <ctime>

// One entry of an archive as its central directory describes it; no entry data.
struct TArchiveEntry
{
    QString Path; // the original path: the stored name with its leading "/" restored
    QString Name; // the stored name as it is
    qint64 Size = 0;
    qint64 CompSize = 0;
    quint32 Crc = 0;
    quint16 Method = 0;
    quint16 Flags = 0;
    quint16 DosTime = 0;
    quint16 DosDate = 0;
    quint16 MadeBy = 0;
    quint32 ExternalAttributes = 0;
    int Index = 0; // position in the central directory

    bool Encrypted() const { return (Flags & 0x0001) != 0; }
    bool IsDirectory() const { return Name.endsWith(u'/'); }
    // Unix mode bits the writer stored (type and permissions), or 0 where it stored none.
    quint32 UnixMode() const;
    bool IsSymbolicLink() const;
    // The stored time, local, as the archive keeps it (even seconds).
    TDateTime Time() const;
    std::time_t UnixTime() const;
};
