#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's whole content so that a crash, a full disk or a second program never sees it half
// written: the bytes go to a temporary file in the same folder, are flushed to disk, and the temporary
// file is renamed over the old one. A failed write leaves the old file as it was.
class TAtomicFile
{
public:
    // Returns false when the content could not be put in place.
    static bool Write(const QString &path, const QByteArray &content);
};
