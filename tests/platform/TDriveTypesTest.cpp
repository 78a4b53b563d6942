/*
 * Checks that TDriveTypes classifies a path by the mount entry that holds it, using a hand-filled
 * TListMountTable. It also checks that TProcMountTable parses mountinfo text. A path under
 * /mnt/usb must use that mount and not the root one.
 */
#include "platform/TDriveTypes.h"
#include "platform/TProcMountTable.h"
#include "support/TListMountTable.h"

#include <gtest/gtest.h>

using namespace QuarvoTest;

TEST(DriveTypes, TheMountOfAPathDecides)
{
    TListMountTable mounts;
    mounts.Mounts = {
        {QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1"), false},
        {QStringLiteral("/home"), QStringLiteral("xfs"), QStringLiteral("/dev/sda2"), false},
        {QStringLiteral("/mnt/usb"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1"), true},
        {QStringLiteral("/media/anna/STICK"), QStringLiteral("exfat"), QStringLiteral("/dev/sdc1"), false},
        {QStringLiteral("/run/media/anna/Platte"), QStringLiteral("ntfs3"), QStringLiteral("/dev/sdd1"), false},
        {QStringLiteral("/media/cdrom"), QStringLiteral("iso9660"), QStringLiteral("/dev/sr0"), true},
        {QStringLiteral("/srv/nas"), QStringLiteral("nfs4"), QStringLiteral("nas:/backup"), false},
        {QStringLiteral("/srv/smb"), QStringLiteral("cifs"), QStringLiteral("//server/share"), false},
        {QStringLiteral("/tmp"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs"), false},
    };
    const TDriveTypes drives(mounts);
    // The cases include the lookalike /homework, a path with "..", a trailing slash and an empty
    // path, which yields Unknown.
    const std::pair<const char *, TDriveType> cases[] = {
        {"/var/backup", TDriveType::Fixed},
        {"/home/anna/../anna/Sicherung", TDriveType::Fixed},
        {"/homework", TDriveType::Fixed},
        {"/mnt/usb", TDriveType::Removable},
        {"/mnt/usb/Sicherung/", TDriveType::Removable},
        {"/media/anna/STICK/x", TDriveType::Removable},
        {"/run/media/anna/Platte", TDriveType::Removable},
        {"/media/cdrom/x", TDriveType::CDROM},
        {"/srv/nas/x", TDriveType::Network},
        {"/srv/smb", TDriveType::Network},
        {"/tmp/x", TDriveType::RAMDisk},
        {"", TDriveType::Unknown},
    };
    for (const auto &[path, type] : cases)
        EXPECT_EQ(drives.DriveType(QString::fromUtf8(path)), type) << path;

    // TDriveTypes keeps reading the table it was given, so emptying that table afterwards turns
    // the lookup into Unknown.
    mounts.Mounts.clear();
    EXPECT_EQ(drives.DriveType(QStringLiteral("/var")), TDriveType::Unknown);
}

TEST(DriveTypes, ReadsMountInfo)
{
    // Each line gives the mount point fifth, with a space written as \040, and the file system and
    // device after the lone dash; the line "kaputt" is skipped.
    const QByteArray text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "40 22 8:17 / /media/anna/Mein\\040Stick rw shared:2 master:3 - vfat /dev/sdb1 rw\n"
                            "kaputt\n";
    const QList<TMountEntry> entries = TProcMountTable::Parse(text);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].MountPoint, u"/media/anna/Mein Stick");
    EXPECT_EQ(entries[1].FileSystem, u"vfat");
    EXPECT_EQ(entries[1].Device, u"/dev/sdb1");
    // A default-built table reads the running system's mounts and must find at least one.
    EXPECT_FALSE(TProcMountTable().Entries().isEmpty());
}
