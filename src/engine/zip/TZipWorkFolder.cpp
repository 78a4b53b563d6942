#include "engine/zip/TZipWorkFolder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const QString TZipWorkFolder::WorkPrefix = QStringLiteral("QuarvoZip-");

TZipWorkFolder::TZipWorkFolder(const QString &folder)
{
    // Users lock the folder itself: each holds it shared while it works, and only one that gets it alone may clear
    // it. No lock file is left behind.
    FLock = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FLock < 0)
        return;
    if (::flock(FLock, LOCK_EX | LOCK_NB) == 0) {
        const QDir dir(folder);
        const QStringList leftovers =
            dir.entryList({WorkPrefix + QStringLiteral("*.tmp"), WorkPrefix + QStringLiteral("*.tmp.*")},
                          QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : leftovers)
            FRemoved += QFile::remove(dir.filePath(name)) ? 1 : 0;
    }
    ::flock(FLock, LOCK_SH);
}

TZipWorkFolder::~TZipWorkFolder()
{
    if (FLock >= 0)
        ::close(FLock);
}
