#include "platform/TSettingsLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TSettingsLock::~TSettingsLock()
{
    Release();
}

void TSettingsLock::Release()
{
    if (FHandle >= 0)
        ::close(FHandle); // closing the only handle drops the lock
    FHandle = -1;
    FSettingsFile.clear();
}

bool TSettingsLock::Acquire(const QString &settingsFile)
{
    if (FHandle >= 0 && settingsFile == FSettingsFile)
        return true;
    Release();
    const QByteArray path = QFile::encodeName(LockFile(settingsFile));
    // Group members of the all-users folder may only be able to read a lock file another member made; flock
    // works on a handle opened for reading as well.
    int handle = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (handle < 0)
        handle = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return true;
    int result;
    do {
        result = ::flock(handle, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(handle);
        return !heldElsewhere;
    }
    FHandle = handle;
    FSettingsFile = settingsFile;
    return true;
}
