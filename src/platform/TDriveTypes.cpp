/*
 * Classifies the drive holding a path. It finds the mount entry whose mount point is the longest
 * prefix of the path's absolute form. It then checks that entry's file system, device and mount
 * point in a fixed order: network, optical, memory, removable, and otherwise fixed.
 */
#include "platform/TDriveTypes.h"

#include "platform/TMountTable.h"

#include <QDir>

namespace {

bool Holds(const QString &mountPoint, const QString &path)
{
    // The root holds every absolute path; the prefix test below would need "//" for it.
    if (mountPoint == u"/")
        return true;
    // Matching up to a separator keeps /mnt/data from holding /mnt/database.
    return path == mountPoint || path.startsWith(mountPoint + u'/');
}

bool IsNetwork(const QString &fs)
{
    static const QStringList kinds = {
        QStringLiteral("nfs"),
        QStringLiteral("nfs4"),
        QStringLiteral("cifs"),
        QStringLiteral("smb3"),
        QStringLiteral("smbfs"),
        QStringLiteral("fuse.sshfs"),
        QStringLiteral("sshfs"),
        QStringLiteral("davfs"),
        QStringLiteral("fuse.davfs2"),
        QStringLiteral("9p"),
        QStringLiteral("afs"),
        QStringLiteral("ceph"),
        QStringLiteral("fuse.glusterfs"),
        QStringLiteral("ncpfs"),
        QStringLiteral("fuse.rclone"),
    };
    return kinds.contains(fs);
}

} // namespace

TDriveTypes::TDriveTypes(const TMountTable &mounts)
    : FMounts(mounts)
{}

TDriveType TDriveTypes::DriveType(const QString &path) const
{
    if (path.isEmpty())
        return TDriveType::Unknown;
    // A relative path is resolved against the current folder and cleaned, so ".." parts cannot
    // mislead the prefix test.
    const QString absolute = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(path));
    const TMountEntry *best = nullptr;
    const QList<TMountEntry> mounts = FMounts.Entries();
    for (const TMountEntry &mount : mounts) {
        // Of equal mount points the last one mounted is the one in effect.
        if (Holds(mount.MountPoint, absolute) && (!best || mount.MountPoint.size() >= best->MountPoint.size()))
            best = &mount;
    }
    if (!best)
        return TDriveType::Unknown;
    const QString &fs = best->FileSystem;
    if (IsNetwork(fs))
        return TDriveType::Network;
    // Optical is tested before removable, so a disc mounted under /media/ counts as CDROM.
    if (fs == u"iso9660" || fs == u"udf" || best->Device.startsWith(u"/dev/sr"))
        return TDriveType::CDROM;
    if (fs == u"tmpfs" || fs == u"ramfs")
        return TDriveType::RAMDisk;
    if (best->RemovableDevice || best->MountPoint.startsWith(u"/media/") || best->MountPoint.startsWith(u"/run/media/"))
        return TDriveType::Removable;
    return TDriveType::Fixed;
}
