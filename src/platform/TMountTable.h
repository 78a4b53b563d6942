#pragma once

#include <QList>
#include <QString>

// One mounted file system.
struct TMountEntry
{
    QString MountPoint;           // e.g. "/media/stick"
    QString FileSystem;           // e.g. "vfat", "nfs4", "tmpfs"
    QString Device;               // e.g. "/dev/sdb1"
    bool RemovableDevice = false; // the block device says it is removable
};

// Where the file systems are mounted. The real table comes from the system; tests give mounts as data.
class TMountTable
{
public:
    virtual ~TMountTable() = default;
    virtual QList<TMountEntry> Entries() const = 0;
};
