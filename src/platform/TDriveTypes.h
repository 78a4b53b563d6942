#pragma once

#include <QString>

class TMountTable;

enum class TDriveType { Unknown, Removable, Fixed, Network, CDROM, RAMDisk };

// The kind of drive a path lies on. The drive is the mount that holds the path (the longest mount point
// that is a prefix of it); the kind follows from the mount's file system, its device and where it is mounted.
class TDriveTypes
{
public:
    explicit TDriveTypes(const TMountTable &mounts);
    virtual ~TDriveTypes() = default;

    virtual TDriveType DriveType(const QString &path) const;

private:
    const TMountTable &FMounts;
};
