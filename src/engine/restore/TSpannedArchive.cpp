/*
 * Turns a split archive back into one ordinary archive. Volumes lists the volumes using the disk
 * number in the last volume's end record. Join checks the volumes and concatenates them into
 * target, leaving out the first volume's split signature. It then rewrites each directory record
 * and the end record so that offsets count from the joined file's start and every disk number is
 * 0.
 */
#include "engine/restore/TSpannedArchive.h"

#include "engine/zip/TZipSplitWriter.h"
#include "engine/zip/ZipBytes.h"
#include "platform/EQuarvoError.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

constexpr quint32 EndSignature = 0x06054b50;
constexpr quint32 RecordSignature = 0x02014b50;
constexpr quint32 SplitSignature = 0x08074b50;
constexpr int EndSize = 22;
constexpr int RecordSize = 46;

using namespace ZipBytes;

// The end record of the last volume (its 22 bytes), or empty.
QByteArray EndRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    // The end record is 22 bytes plus a comment of at most 65535 bytes, so it always lies within
    // this tail.
    const qint64 tailStart = std::max<qint64>(0, size - (EndSize + 65535));
    if (size < EndSize || !file.seek(tailStart))
        return {};
    const QByteArray tail = file.read(size - tailStart);
    // A candidate counts only when its comment length, at offset 20, makes it end exactly at the
    // file's end: in a 100-byte file without a comment, that is at i = 78.
    for (qsizetype i = tail.size() - EndSize; i >= 0; --i) {
        if (U32(tail.constData() + i) == EndSignature && i + EndSize + U16(tail.constData() + i + 20) == tail.size())
            return tail.mid(i, EndSize);
    }
    return {};
}

[[noreturn]] void Unjoinable(const QString &path)
{
    throw EQuarvoError(QStringLiteral("Das geteilte Archiv \"%1\" kann nicht gelesen werden.").arg(path));
}

} // namespace

QStringList TSpannedArchive::Volumes(const QString &lastVolume)
{
    const QByteArray end = EndRecord(lastVolume);
    // This is the zero-based number of the last disk: 2 gives the names for disks 1 and 2 and then
    // lastVolume, three volumes in all.
    const int lastDisk = end.isEmpty() ? 0 : U16(end.constData() + 4);
    QStringList volumes;
    for (int disk = 1; disk <= lastDisk; ++disk)
        volumes.append(TZipSplitWriter::VolumeName(lastVolume, disk));
    volumes.append(lastVolume);
    return volumes;
}

void TSpannedArchive::Join(const QStringList &volumes, const QString &target)
{
    for (const QString &volume : volumes) {
        if (!QFileInfo(volume).isFile())
            throw EQuarvoError(QStringLiteral("Der Teil \"%1\" des geteilten Archivs fehlt.").arg(volume));
    }
    const QString last = volumes.back();
    const QByteArray end = EndRecord(last);
    if (end.isEmpty() || U16(end.constData() + 4) + 1 != volumes.size())
        Unjoinable(last);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EQuarvoError(
            QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden: %2").arg(target, out.errorString()));
    // Where each volume begins in the joined file; the split signature at the very start is left out.
    std::vector<qint64> starts;
    for (qsizetype v = 0; v < volumes.size(); ++v) {
        QFile in(volumes[v]);
        if (!in.open(QIODevice::ReadOnly))
            Unjoinable(volumes[v]);
        qint64 skip = 0;
        if (v == 0) {
            const QByteArray head = in.peek(4);
            if (head.size() == 4 && U32(head.constData()) == SplitSignature)
                skip = 4;
        }
        // With the signature skipped, the first start is -4, so a byte at offset x in that volume
        // lands at x - 4 in the joined file.
        starts.push_back(out.pos() - skip);
        in.seek(skip);
        while (!in.atEnd()) {
            const QByteArray block = in.read(4 * 1024 * 1024);
            if (block.isEmpty() || out.write(block) != block.size())
                Unjoinable(volumes[v]);
        }
    }
    const int directoryDisk = U16(end.constData() + 6);
    const quint16 count = U16(end.constData() + 10);
    const quint32 directorySize = U32(end.constData() + 12);
    // A size of 0xFFFFFFFF marks a ZIP64 directory, which is rejected here.
    if (directoryDisk >= static_cast<int>(starts.size()) || directorySize == 0xFFFFFFFF)
        Unjoinable(last);
    const qint64 directoryStart = starts[static_cast<std::size_t>(directoryDisk)] + U32(end.constData() + 16);
    out.close();
    if (!out.open(QIODevice::ReadWrite) || !out.seek(directoryStart))
        Unjoinable(last);
    QByteArray directory = out.read(directorySize);
    if (directory.size() != static_cast<qsizetype>(directorySize))
        Unjoinable(last);
    qsizetype at = 0;
    for (int n = 0; n < count; ++n) {
        if (at + RecordSize > directory.size() || U32(directory.constData() + at) != RecordSignature)
            Unjoinable(last);
        char *r = directory.data() + at;
        const int disk = U16(r + 34);
        if (disk >= static_cast<int>(starts.size()) || U32(r + 42) == 0xFFFFFFFF)
            Unjoinable(last);
        // The local header offset at 42 counts from the disk named at 34; adding that disk's start
        // makes it absolute, and the result must still fit the 32-bit field.
        const qint64 offset = starts[static_cast<std::size_t>(disk)] + U32(r + 42);
        if (offset > 0xFFFFFFFE)
            Unjoinable(last);
        Put16(r + 34, 0);
        Put32(r + 42, static_cast<quint32>(offset));
        // The next record follows the 46 fixed bytes plus the name, extra and comment lengths
        // stored at 28, 30 and 32.
        at += RecordSize + U16(r + 28) + U16(r + 30) + U16(r + 32);
    }
    // Only the fixed 22 bytes are kept, so the archive comment is dropped and its length is set to
    // 0 below.
    QByteArray record = end.left(EndSize);
    char *e = record.data();
    Put16(e + 4, 0);
    Put16(e + 6, 0);
    Put16(e + 8, count);
    Put32(e + 16, static_cast<quint32>(directoryStart));
    Put16(e + 20, 0);
    // The directory goes back in place, followed by the new end record; cutting the file after it
    // removes the old end record.
    if (!out.seek(directoryStart) || out.write(directory) != directory.size() || out.write(record) != record.size() ||
        !out.resize(out.pos()))
        Unjoinable(last);
}
