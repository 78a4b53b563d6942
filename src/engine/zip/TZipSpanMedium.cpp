/*
 * Reports zero free bytes when the folder's file system cannot be queried.
 */
#include "engine/zip/TZipSpanMedium.h"

#include <QStorageInfo>

qint64 TZipDiskMedium::FreeSpace(const QString &folder)
{
    QStorageInfo info(folder);
    return info.isValid() ? info.bytesAvailable() : 0;
}
