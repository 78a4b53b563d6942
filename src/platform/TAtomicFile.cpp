#include "platform/TAtomicFile.h"

#include "platform/TSharedFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Temporary files of writes that were killed before their rename. One that is a minute old belongs to no write in
// progress: a write takes milliseconds.
void RemoveLeftovers(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    const QString prefix = u'.' + fileName + u'-';
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList entries = dir.entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().size() == prefix.size() + 6 && entry.lastModified().toUTC() < old)
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace

bool TAtomicFile::Write(const QString &path, const QByteArray &content)
{
    // Through a symbolic link the link stays and its target gets the new content.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        target = info.symLinkTarget();
        if (target.isEmpty())
            return false;
    }
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    QByteArray pattern = QFile::encodeName(folder + u'/' + u'.' + targetInfo.fileName() + u"-XXXXXX");

    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;

    bool ok = true;
    struct stat old
    {
    };
    if (::stat(QFile::encodeName(target).constData(), &old) == 0) {
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        // Only a privileged writer can give the file back to its owner; for anyone else it is theirs already.
        if (::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0)
            ok = false;
        // A group member rewriting a shared file keeps its group, so the other members can still use it.
        if (::geteuid() != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    } else {
        ok = ::fchmod(fd, TSharedFolder::NewFileMode(folder)) == 0;
    }
    // A new file is the user's own (settings with their passwords, the autostart entry), owner-only, unless it lies
    // in a folder shared by a group, where the group's members use it too. An existing file keeps the rights it was
    // given.

    ok = ok && WriteAll(fd, content.constData(), content.size());
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(pattern.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        ::unlink(pattern.constData());
        return false;
    }

    RemoveLeftovers(folder, targetInfo.fileName());

    // The rename itself is only durable once the folder is on disk too.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}
