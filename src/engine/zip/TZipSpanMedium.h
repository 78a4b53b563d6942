#pragma once

#include <QString>
#include <QtGlobal>

// The removable medium a spanned archive is written to. One volume fills what the medium in the drive can still
// take; then the user is asked for the next medium and writing goes on at the same folder.
class TZipSpanMedium
{
public:
    virtual ~TZipSpanMedium() = default;
    // Bytes that can still be written into this folder on the medium now in the drive.
    virtual qint64 FreeSpace(const QString &folder) = 0;
};

// The medium is the file system the folder lies on.
class TZipDiskMedium final : public TZipSpanMedium
{
public:
    qint64 FreeSpace(const QString &folder) override;
};
