/*
 * Reads /proc/self/mountinfo and turns each line that has enough fields into a TMountEntry. The
 * mount point comes from the fifth field; the file system and device come from the two fields
 * after the lone "-" separator. Parse only handles the text. Entries reads the file, calls Parse,
 * and then walks the same lines a second time with the same acceptance test to fill in each
 * entry's removable flag from sysfs. The two loops must skip exactly the same lines, because they
 * stay aligned only by index.
 */
#include "platform/TProcMountTable.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Mountinfo writes blanks, tabs, line breaks and backslashes of paths as octal escapes.
QString Unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The test needs three characters after the backslash: indices i + 1 to i + 3 must exist.
        // A trailing backslash with fewer characters is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            // If the three characters are not octal digits, ok stays false and the backslash falls
            // through to be copied literally. For example, "my\040stick" becomes "my stick".
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += static_cast<char>(code);
                // Skips the three digits; the loop's ++i then moves past the last of them.
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    // Converts the raw bytes with the local file name encoding, the same one used to encode paths
    // for the system calls.
    return QFile::decodeName(out);
}

bool DeviceRemovable(const QByteArray &majorMinor)
{
    // Resolves the /sys/dev/block/<major:minor> link to the device's sysfs directory. The result
    // is empty when no such entry exists, and such a mount then counts as not removable.
    const QString device =
        QFileInfo(QStringLiteral("/sys/dev/block/") + QString::fromLatin1(majorMinor)).canonicalFilePath();
    if (device.isEmpty())
        return false;
    // A partition has no flag of its own; its disk has.
    const QString disk = QFileInfo::exists(device + u"/partition") ? QFileInfo(device).path() : device;
    QFile flag(disk + u"/removable");
    // A flag file that cannot be opened, or holds anything but "1", counts as not removable.
    return flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1";
}

} // namespace

QList<TMountEntry> TProcMountTable::Parse(const QByteArray &mountInfo)
{
    QList<TMountEntry> entries;
    for (const QByteArray &line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // Optional fields start after the sixth field, so the separator sits at index 6 or later.
        // Two fields must follow it.
        if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size())
            continue;
        TMountEntry entry;
        entry.MountPoint = Unescape(fields[4]);
        entry.FileSystem = QString::fromLatin1(fields[dash + 1]);
        entry.Device = Unescape(fields[dash + 2]);
        entries.append(entry);
    }
    return entries;
}

QList<TMountEntry> TProcMountTable::Entries() const
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    QList<TMountEntry> entries = Parse(text);
    // The device numbers are the third field of each line, in the same order.
    qsizetype i = 0;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size())
            continue;
        // i advances only for lines that Parse also accepted, so entries[i] is the entry built
        // from this same line.
        entries[i++].RemovableDevice = DeviceRemovable(fields[2]);
    }
    return entries;
}
