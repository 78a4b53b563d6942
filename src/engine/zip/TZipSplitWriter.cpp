/*
 * Copies a finished ZIP archive onto one or more volumes of a removable medium. Write reads the
 * source's end records and, if the whole archive fits the medium's free space, copies it
 * unchanged. Otherwise it reads the central directory, copies the entries in offset order across
 * volumes named .z01, .z02 and onward, writes each record's new disk and offset, and appends new
 * end records. StartVolume, EnsureRoom, WriteBlock and CopyRange share the open volume, its
 * capacity and the bytes written, and every failure goes through Fail. The last volume is then
 * renamed to the target.
 */
#include "engine/zip/TZipSplitWriter.h"

#include "engine/zip/TZipMaster.h"
#include "engine/zip/TZipSpanMedium.h"
#include "platform/TUserPrompts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// A medium with less room than this is treated as full; it could not even hold a useful part.
constexpr qint64 MinimumVolume = 64 * 1024;
// Upper bound on one read and write in CopyRange, so large entries move in pieces of at most 1
// MiB.
constexpr qint64 CopyChunk = 1024 * 1024;

// Little-endian readers: Get16 joins two bytes, Get32 two Get16 halves, Get64 two Get32 halves;
// the caller keeps every byte read inside the array.
quint16 Get16(const QByteArray &b, qsizetype at)
{
    return static_cast<quint16>(static_cast<quint8>(b[at]) | (static_cast<quint8>(b[at + 1]) << 8));
}
quint32 Get32(const QByteArray &b, qsizetype at)
{
    return static_cast<quint32>(Get16(b, at)) | (static_cast<quint32>(Get16(b, at + 2)) << 16);
}
quint64 Get64(const QByteArray &b, qsizetype at)
{
    return static_cast<quint64>(Get32(b, at)) | (static_cast<quint64>(Get32(b, at + 4)) << 32);
}
// Little-endian writers into existing bytes; only the low 16, 32 or 64 bits of v are stored, so a
// larger value given to Put16 is cut.
void Put16(QByteArray &b, qsizetype at, quint64 v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(QByteArray &b, qsizetype at, quint64 v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, (v >> 16) & 0xFFFF);
}
void Put64(QByteArray &b, qsizetype at, quint64 v)
{
    Put32(b, at, v & 0xFFFFFFFFu);
    Put32(b, at + 4, v >> 32);
}
// Drops a trailing .zip in any case: "Data.ZIP" gives "Data", and a name without it stays whole.
QString BaseOf(const QString &target)
{
    return target.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) ? target.left(target.size() - 4) : target;
}

} // namespace

// One central directory record as read from the source, plus the place its entry gets in the
// volumes.
struct TZipSplitWriter::TEntry
{
    qsizetype Record = 0;      // where its record starts in the central directory
    qint64 Offset = 0;         // local header offset in the source archive
    qsizetype OffsetField = 0; // where the offset is stored: the record's field or its ZIP64 extra
    bool Offset64 = false;
    qsizetype DiskField = -1; // a ZIP64 disk number field, if the record has one
    // Zero-based volume and position within it where the entry's local header is written; filled
    // while copying and written into the record afterwards.
    quint32 NewDisk = 0;
    qint64 NewOffset = 0;
};

TZipSplitWriter::TZipSplitWriter(TZipSpanMedium &medium, TUserPrompts *prompts)
    : FMedium(medium)
    , FPrompts(prompts)
{}

// Example: target "a.zip" with number 3 gives "a.z03"; past 99 the number grows, so 100 gives
// "a.z100".
QString TZipSplitWriter::VolumeName(const QString &target, int number)
{
    return BaseOf(target) + QStringLiteral(".z%1").arg(number, 2, 10, QLatin1Char('0'));
}

// Removes each file in the target's folder named like one of its volumes, such as Backup.z01,
// Backup.z123 or Backup.zip for target Backup.zip, case ignored. It tries all of them and returns
// false if any removal failed.
bool TZipSplitWriter::EraseVolumes(const QString &target)
{
    const QFileInfo info(BaseOf(target));
    QDir dir = info.absoluteDir();
    const QRegularExpression volume(QRegularExpression::anchoredPattern(QRegularExpression::escape(info.fileName()) +
                                                                        QStringLiteral("\\.(z[0-9]{2,}|zip)")),
                                    QRegularExpression::CaseInsensitiveOption);
    bool ok = true;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        if (volume.match(name).hasMatch())
            ok = dir.remove(name) && ok;
    return ok;
}

// Only the first failure is reported, so nested calls that each return Fail give one message. It
// closes the open volume and always returns false for use in return statements.
bool TZipSplitWriter::Fail(const QString &text)
{
    if (!FFailed)
        OnError(zmSpanFailed, text);
    FFailed = true;
    if (FVolume.isOpen())
        FVolume.close();
    return false;
}

// A false from OnProgress counts as cancellation and fails the write.
bool TZipSplitWriter::Report(qint64 bytes)
{
    if (!OnProgress(bytes))
        return Fail(QStringLiteral("Schreiben von %1 abgebrochen").arg(FTarget));
    return true;
}

// FDisk starts at -1, so the first call makes disk 0 without asking for a medium. Every later
// disk, and every retry because the medium has less than MinimumVolume free, asks the user first;
// with no prompts or on Cancel it fails.
bool TZipSplitWriter::StartVolume()
{
    ++FDisk;
    const QString folder = QFileInfo(FTarget).absolutePath();
    for (bool first = true;; first = false) {
        if (FDisk > 0 || !first) {
            if (FPrompts == nullptr)
                return Fail(QStringLiteral("Der Datenträger für %1 ist voll").arg(FTarget));
            const TPrompt prompt{TPromptKind::Warning,
                                 QStringLiteral("Bitte legen Sie den Datenträger %1 für die Datei \"%2\" ein.\r"
                                                "Mit OK wird das Schreiben fortgesetzt.")
                                     .arg(FDisk + 1)
                                     .arg(QFileInfo(FTarget).fileName()),
                                 pbOK | pbCancel, 0, pbCancel};
            if (FPrompts->Show(prompt) != pbOK)
                return Fail(QStringLiteral("Schreiben von %1 abgebrochen: kein weiterer Datenträger").arg(FTarget));
        }
        // With Erase set, old volumes are removed from each medium before its free space is
        // measured, so their room counts as free.
        if (Erase && !EraseVolumes(FTarget))
            return Fail(QStringLiteral("Alte Teile von %1 können nicht gelöscht werden").arg(FTarget));
        FCapacity = FMedium.FreeSpace(folder);
        if (FCapacity >= MinimumVolume)
            break;
    }
    // Disk 0 is written as .z01, so the file number is always one above FDisk.
    FVolume.setFileName(VolumeName(FTarget, FDisk + 1));
    if (!FVolume.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Fail(
            QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(FVolume.fileName(), FVolume.errorString()));
    OnTrace(QStringLiteral("Schreibe Teil %1: %2").arg(FDisk + 1).arg(FVolume.fileName()));
    // Bytes written and the hash restart with each volume.
    FWritten = 0;
    FHash.reset();
    return true;
}

// FLastHash keeps the hash of the volume just closed.
bool TZipSplitWriter::CloseVolume()
{
    if (!FVolume.flush())
        return Fail(
            QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(FVolume.fileName(), FVolume.errorString()));
    FVolume.close();
    FLastHash = FHash.result();
    return true;
}

// A block that does not fit closes the volume and starts the next; only a block larger than a
// fresh medium's capacity fails. Example: capacity 100 KiB, 90 KiB written, a 20 KiB block goes to
// the next volume at offset 0.
bool TZipSplitWriter::EnsureRoom(qint64 length)
{
    if (FWritten + length <= FCapacity)
        return true;
    if (!CloseVolume() || !StartVolume())
        return false;
    if (length > FCapacity)
        return Fail(QStringLiteral("Der Datenträger ist zu klein für %1").arg(FTarget));
    return true;
}

// For bytes that must stay together on one volume: the first volume's signature, each directory
// record and the end records.
bool TZipSplitWriter::WriteBlock(const QByteArray &bytes)
{
    if (!EnsureRoom(bytes.size()))
        return false;
    if (FVolume.write(bytes) != bytes.size())
        return Fail(
            QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(FVolume.fileName(), FVolume.errorString()));
    FHash.addData(bytes);
    FWritten += bytes.size();
    return true;
}

// Splits the source range at volume boundaries: each piece is the smallest of what is left, the
// room left and CopyChunk, and a full volume makes EnsureRoom(1) begin the next. Progress is
// reported per piece.
bool TZipSplitWriter::CopyRange(qint64 from, qint64 length)
{
    if (!FSource.seek(from))
        return Fail(QStringLiteral("%1 kann nicht gelesen werden").arg(FSource.fileName()));
    while (length > 0) {
        if (FWritten >= FCapacity && !EnsureRoom(1))
            return false;
        const qint64 part = std::min({length, FCapacity - FWritten, CopyChunk});
        const QByteArray bytes = FSource.read(part);
        if (bytes.size() != part)
            return Fail(QStringLiteral("%1 kann nicht gelesen werden").arg(FSource.fileName()));
        if (FVolume.write(bytes) != part)
            return Fail(
                QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(FVolume.fileName(), FVolume.errorString()));
        FHash.addData(bytes);
        FWritten += part;
        length -= part;
        if (!Report(part))
            return false;
    }
    return true;
}

// Resets the per-run state; FDisk at -1 makes the first StartVolume produce disk 0.
bool TZipSplitWriter::Write(const QString &source, const QString &target)
{
    FTarget = target;
    FDisk = -1;
    FFailed = false;
    FLastHash.clear();
    FWhole = false;
    FSource.setFileName(source);
    if (!FSource.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("%1 kann nicht gelesen werden: %2").arg(source, FSource.errorString()));
    const qint64 size = FSource.size();
    const QString corrupt = QStringLiteral("%1 ist keine gültige Zipdatei").arg(source);

    // The end record, and the ZIP64 end records when the archive has them.
    const qint64 tailStart = std::max<qint64>(0, size - (0xFFFF + 22));
    FSource.seek(tailStart);
    const QByteArray tail = FSource.read(size - tailStart);
    qsizetype eocd = -1;
    for (qsizetype at = tail.size() - 22; at >= 0; --at)
        if (Get32(tail, at) == 0x06054b50u) {
            eocd = at;
            break;
        }
    if (eocd < 0)
        return Fail(corrupt);
    // Comment, entry count, directory size and directory offset come from the end record's 16- and
    // 32-bit fields.
    const quint16 commentLength = Get16(tail, eocd + 20);
    const QByteArray comment = tail.mid(eocd + 22, commentLength);
    quint64 entryCount = Get16(tail, eocd + 10);
    quint64 cdSize = Get32(tail, eocd + 12);
    quint64 cdOffset = Get32(tail, eocd + 16);
    bool zip64 = false;
    QByteArray zip64Record;
    // A locator in the 20 bytes before the end record points to the 56-byte ZIP64 end record,
    // whose count, size and offset replace the ones above.
    if (eocd >= 20 && Get32(tail, eocd - 20) == 0x07064b50u) {
        zip64 = true;
        const qint64 recordOffset = static_cast<qint64>(Get64(tail, eocd - 20 + 8));
        FSource.seek(recordOffset);
        zip64Record = FSource.read(56);
        if (zip64Record.size() != 56 || Get32(zip64Record, 0) != 0x06064b50u)
            return Fail(corrupt);
        entryCount = Get64(zip64Record, 32);
        cdSize = Get64(zip64Record, 40);
        cdOffset = Get64(zip64Record, 48);
    }
    // A directory that would end past the file's end marks the archive as invalid.
    if (cdOffset + cdSize > static_cast<quint64>(size))
        return Fail(corrupt);

    // Small enough for the first medium: an ordinary archive.
    const QString folder = QFileInfo(target).absolutePath();
    // Old volumes are removed before the space is measured, so their room counts as free.
    if (Erase && !EraseVolumes(target))
        return Fail(QStringLiteral("Alte Teile von %1 können nicht gelöscht werden").arg(target));
    // If the first medium takes the whole archive, it is copied byte for byte under the target
    // name and no volumes are made; FCapacity equal to the size keeps CopyRange from opening a
    // second volume.
    if (FMedium.FreeSpace(folder) >= size) {
        FVolume.setFileName(target);
        if (!FVolume.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Fail(QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(target, FVolume.errorString()));
        FCapacity = size;
        FWritten = 0;
        FHash.reset();
        FWhole = true;
        return CopyRange(0, size) && CloseVolume();
    }

    // The central directory and where each entry's offset lies in it.
    FSource.seek(static_cast<qint64>(cdOffset));
    QByteArray directory = FSource.read(static_cast<qint64>(cdSize));
    if (directory.size() != static_cast<qsizetype>(cdSize))
        return Fail(corrupt);
    // Walks the records one after another: each has 46 fixed bytes followed by name, extra field
    // and comment of the lengths it holds; anything else where a record should start fails as
    // corrupt.
    std::vector<TEntry> entries;
    entries.reserve(entryCount);
    for (qsizetype at = 0; at < directory.size();) {
        if (at + 46 > directory.size() || Get32(directory, at) != 0x02014b50u)
            return Fail(corrupt);
        TEntry entry;
        entry.Record = at;
        const quint16 nameLength = Get16(directory, at + 28);
        const quint16 extraLength = Get16(directory, at + 30);
        const quint16 entryComment = Get16(directory, at + 32);
        entry.Offset = Get32(directory, at + 42);
        entry.OffsetField = at + 42;
        // A size, compressed size, offset or disk field at its maximum means the real value is in
        // the ZIP64 extra block.
        const bool sizeIn64 = Get32(directory, at + 24) == 0xFFFFFFFFu;
        const bool compIn64 = Get32(directory, at + 20) == 0xFFFFFFFFu;
        const bool offsetIn64 = entry.Offset == 0xFFFFFFFF;
        const bool diskIn64 = Get16(directory, at + 34) == 0xFFFF;
        // The ZIP64 block holds values only for fields at their maximum, in this order. Example:
        // size at maximum, compressed size not, offset at maximum: the offset is read 12 bytes
        // after the block start (4-byte block header, 8-byte size), and a disk number would follow
        // at 20.
        for (qsizetype x = at + 46 + nameLength; x + 4 <= at + 46 + nameLength + extraLength;) {
            const quint16 id = Get16(directory, x);
            const quint16 length = Get16(directory, x + 2);
            if (id == 0x0001) {
                qsizetype field = x + 4;
                field += (sizeIn64 ? 8 : 0) + (compIn64 ? 8 : 0);
                if (offsetIn64) {
                    entry.Offset = static_cast<qint64>(Get64(directory, field));
                    entry.OffsetField = field;
                    entry.Offset64 = true;
                    field += 8;
                }
                if (diskIn64)
                    entry.DiskField = field;
            }
            x += 4 + length;
        }
        entries.push_back(entry);
        at += 46 + nameLength + extraLength + entryComment;
    }
    // Entries are copied in order of their source offsets, not directory order; each range runs to
    // the next entry's offset or the directory's, so anything between headers travels with the
    // entry before it.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return entries[a].Offset < entries[b].Offset; });

    OnTrace(QStringLiteral("Teile die Zipdatei auf: %1").arg(target));
    if (!StartVolume())
        return false;
    // A four-byte signature opens the first volume ahead of all entries, so the first entry's new
    // offset is at least 4.
    QByteArray signature(4, '\0');
    Put32(signature, 0, 0x08074b50u);
    if (!WriteBlock(signature))
        return false;

    // Each local header stays whole on one volume; the data may run on over the next.
    for (std::size_t k = 0; k < order.size(); ++k) {
        TEntry &entry = entries[order[k]];
        const qint64 end = k + 1 < order.size() ? entries[order[k + 1]].Offset : static_cast<qint64>(cdOffset);
        FSource.seek(entry.Offset);
        const QByteArray fixed = FSource.read(30);
        if (fixed.size() != 30 || Get32(fixed, 0) != 0x04034b50u)
            return Fail(corrupt);
        // 30 fixed bytes plus name and extra lengths; EnsureRoom moves a header that would not fit
        // whole to the next volume before its position is recorded.
        const qint64 headerLength = 30 + Get16(fixed, 26) + Get16(fixed, 28);
        if (entry.Offset + headerLength > end || !EnsureRoom(headerLength))
            return FFailed ? false : Fail(corrupt);
        entry.NewDisk = static_cast<quint32>(FDisk);
        entry.NewOffset = FWritten;
        if (!CopyRange(entry.Offset, end - entry.Offset))
            return false;
    }

    // The central directory with the new places, record by record, none split.
    quint32 cdDisk = 0;
    qint64 cdStart = 0;
    quint64 onLastDisk = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TEntry &entry = entries[i];
        // With a ZIP64 disk field, the 16-bit field is set to its maximum and the real number goes
        // into the extra; without one, disks above 65534 are stored as 65534.
        Put16(directory, entry.Record + 34, entry.DiskField >= 0 ? 0xFFFF : std::min<quint32>(entry.NewDisk, 0xFFFE));
        if (entry.DiskField >= 0)
            Put32(directory, entry.DiskField, entry.NewDisk);
        // The offset goes back into the field it came from, at the width it had.
        if (entry.Offset64)
            Put64(directory, entry.OffsetField, static_cast<quint64>(entry.NewOffset));
        else
            Put32(directory, entry.OffsetField, static_cast<quint64>(entry.NewOffset));
        // Records lie back to back in source order, so each ends where the next begins; they are
        // cut from the rewritten buffer.
        const qsizetype end = i + 1 < entries.size() ? entries[i + 1].Record : directory.size();
        const QByteArray record = directory.mid(entry.Record, end - entry.Record);
        // onLastDisk counts the records on the volume where the directory ends and restarts at
        // zero whenever EnsureRoom opens a new volume; cdDisk and cdStart take the first record's
        // place after any move.
        const int diskBefore = FDisk;
        if (!EnsureRoom(record.size()))
            return false;
        if (FDisk != diskBefore)
            onLastDisk = 0;
        if (i == 0) {
            cdDisk = static_cast<quint32>(FDisk);
            cdStart = FWritten;
        }
        if (!WriteBlock(record) || !Report(record.size()))
            return false;
        ++onLastDisk;
    }
    // With no records, the directory's place is the current position.
    if (entries.empty()) {
        cdDisk = static_cast<quint32>(FDisk);
        cdStart = FWritten;
    }

    // The end records, together on the last volume.
    const qint64 endLength = (zip64 ? 56 + 20 : 0) + 22 + comment.size();
    const int diskBefore = FDisk;
    if (!EnsureRoom(endLength))
        return false;
    if (FDisk != diskBefore)
        onLastDisk = 0;
    const auto lastDisk = static_cast<quint32>(FDisk);
    QByteArray ends;
    // The ZIP64 record keeps the source's other fields and gets the last disk, the directory's
    // disk, counts, size and start. The locator points at FWritten, where the record is about to
    // be written, and gives lastDisk + 1 as the disk count.
    if (zip64) {
        QByteArray record = zip64Record;
        Put32(record, 16, lastDisk);
        Put32(record, 20, cdDisk);
        Put64(record, 24, onLastDisk);
        Put64(record, 32, entries.size());
        Put64(record, 40, cdSize);
        Put64(record, 48, static_cast<quint64>(cdStart));
        QByteArray locator(20, '\0');
        Put32(locator, 0, 0x07064b50u);
        Put32(locator, 4, lastDisk);
        Put64(locator, 8, static_cast<quint64>(FWritten));
        Put32(locator, 16, lastDisk + 1);
        ends = record + locator;
    }
    // Each value is capped at its field's maximum, so large counts and offsets saturate.
    QByteArray end(22, '\0');
    Put32(end, 0, 0x06054b50u);
    Put16(end, 4, std::min<quint32>(lastDisk, 0xFFFF));
    Put16(end, 6, std::min<quint32>(cdDisk, 0xFFFF));
    Put16(end, 8, std::min<quint64>(onLastDisk, 0xFFFF));
    Put16(end, 10, std::min<quint64>(entries.size(), 0xFFFF));
    Put32(end, 12, std::min<quint64>(cdSize, 0xFFFFFFFFu));
    Put32(end, 16, std::min<quint64>(static_cast<quint64>(cdStart), 0xFFFFFFFFu));
    Put16(end, 20, static_cast<quint64>(comment.size()));
    ends += end + comment;
    // This last Report covers the source's end records and comment; when the first entry starts at
    // offset 0, entry ranges, directory records and this tail add up to the source size.
    if (!WriteBlock(ends) || !Report(size - static_cast<qint64>(cdOffset + cdSize)))
        return false;
    if (!CloseVolume())
        return false;

    // The last volume carries the archive's own name.
    QFile::remove(target);
    if (!QFile::rename(VolumeName(target, FDisk + 1), target))
        return Fail(QStringLiteral("%1 kann nicht umbenannt werden").arg(VolumeName(target, FDisk + 1)));
    OnTrace(QStringLiteral("%1 Teile geschrieben").arg(FDisk + 1));
    return true;
}
