/*
 * Reads an archive's central directory as it is stored and answers what an update needs to know
 * about it. Read scans the file's tail backwards for the end record and, when a locator precedes
 * it, takes the entry count from ReadZip64End. It then loads the whole directory into FData and
 * parses each record into a TRecord whose Bytes and Name point into FData, indexing names in
 * FIndex. Any layout outside one disk, 32-bit sizes and offsets, and unique ASCII or flagged UTF-8
 * names makes Read return false. DosTimeOf and Holds compare times in DOS form, and LiveBytes and
 * DataOffset locate entry data.
 */
#include "engine/zip/TZipDirectory.h"

#include "engine/zip/ZipBytes.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace {

constexpr quint32 EndSignature = 0x06054b50;
constexpr quint32 RecordSignature = 0x02014b50;
constexpr quint32 Zip64LocatorSignature = 0x07064b50;
constexpr quint32 Zip64EndSignature = 0x06064b50;
// Fixed sizes in bytes: the end record without its comment, the ZIP64 end record, and a directory
// record before its name, extra field and comment.
constexpr int EndSize = 22;
constexpr int Zip64EndSize = 56;
constexpr int RecordSize = 46;

using namespace ZipBytes;

} // namespace

bool TZipDirectory::Read(const QString &path)
{
    // Cleared first, so a failed Read leaves no records or index from an archive read earlier.
    FRecords.clear();
    FIndex.clear();
    FData.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // The end record lies within the last 64 KB and 22 bytes (its comment is at most 65535 bytes).
    const qint64 tailStart = std::max<qint64>(0, size - (EndSize + 65535));
    // A file shorter than an end record cannot hold one. Example: a 1000-byte file gives tailStart
    // 0 and is read whole, while a 1 MB file has only its last 65557 bytes read.
    if (size < EndSize || !file.seek(tailStart))
        return false;
    const QByteArray tail = file.read(size - tailStart);
    qsizetype end = -1;
    // The scan runs backwards from the last place a whole end record fits. A candidate counts only
    // if its comment length (at offset 20) reaches exactly to the end of the file, so a stray
    // signature inside a comment or inside entry data is passed over. Example: in a 500-byte tail,
    // an end record with a 10-byte comment sits at i = 468.
    for (qsizetype i = tail.size() - EndSize; i >= 0; --i) {
        if (U32(tail.constData() + i) == EndSignature && i + EndSize + U16(tail.constData() + i + 20) == tail.size()) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return false;
    const char *e = tail.constData() + end;
    const quint16 disk = U16(e + 4);
    const quint16 directoryDisk = U16(e + 6);
    const quint16 onDisk = U16(e + 8);
    // Widened to 64 bits so that ReadZip64End can overwrite them with its values.
    quint64 count = U16(e + 10);
    quint64 directorySize = U32(e + 12);
    quint64 directoryOffset = U32(e + 16);
    // Several disks: left to the full rewrite.
    if (disk != 0 || directoryDisk != 0 || onDisk != count)
        return false;
    // The directory ends where the end record begins, or its ZIP64 form before it.
    qint64 directoryEnd = tailStart + end;
    // A locator, if there is one, fills the 20 bytes directly before the end record; end >= 20
    // keeps that read inside the tail.
    if (end >= 20 && U32(e - 20) == Zip64LocatorSignature) {
        // Only the count may have outgrown the plain record: offsets and sizes beyond 4 GB are left to libzip.
        if (!ReadZip64End(file, e - 20, count, directorySize, directoryOffset, directoryEnd))
            return false;
    } else if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        // Without a locator, these all-ones values mark fields whose real value lies in a ZIP64
        // record, so the archive is refused.
        return false;
    }
    // Any gap or overlap between the directory and the record that follows it is refused, for
    // example bytes placed in front of the archive, which shift every real position.
    if (directoryOffset + directorySize != static_cast<quint64>(directoryEnd))
        return false;
    // The comment is whatever follows the fixed end record; the scan has already made its length
    // match the comment-length field.
    FComment = tail.mid(end + EndSize);
    FDirectoryOffset = directoryOffset;

    if (!file.seek(directoryOffset))
        return false;
    // Kept whole: the records' bytes and names point into it instead of each being a copy of their own.
    FData = file.read(static_cast<qint64>(directorySize));
    const QByteArray &directory = FData;
    // A short read means the file is smaller than its end record claims.
    if (directory.size() != static_cast<qsizetype>(directorySize))
        return false;
    FRecords.reserve(count);
    qsizetype at = 0;
    for (quint64 n = 0; n < count; ++n) {
        // The fixed part is checked to fit before its fields are read, and the whole variable
        // length is checked once the lengths are known, so no read runs past FData.
        if (at + RecordSize > directory.size())
            return false;
        const char *r = directory.constData() + at;
        if (U32(r) != RecordSignature)
            return false;
        TRecord record;
        record.Flags = U16(r + 8);
        record.Method = U16(r + 10);
        record.Crc = U32(r + 16);
        record.DosTime = U16(r + 12);
        record.DosDate = U16(r + 14);
        record.CompSize = U32(r + 20);
        record.Size = U32(r + 24);
        const int nameLength = U16(r + 28);
        record.ExtraLength = U16(r + 30);
        const int commentLength = U16(r + 32);
        record.Offset = U32(r + 42);
        // Example: a 10-byte name, a 24-byte extra field and no comment give 46 + 10 + 24 = 80, so
        // the next record starts 80 bytes further on.
        const qsizetype length = RecordSize + nameLength + record.ExtraLength + commentLength;
        // All-ones sizes or offset mean the values sit in a ZIP64 extra field, and a nonzero start
        // disk at offset 34 means another disk; both are refused.
        if (at + length > directory.size() || record.CompSize == 0xFFFFFFFF || record.Size == 0xFFFFFFFF ||
            record.Offset == 0xFFFFFFFF || U16(r + 34) != 0)
            return false;
        record.Name = QByteArray::fromRawData(directory.constData() + at + RecordSize, nameLength);
        // A name in the old DOS code page would not be found again by its UTF-8 form.
        const bool utf8 = (record.Flags & 0x0800) != 0;
        if (!utf8 && std::any_of(record.Name.cbegin(), record.Name.cend(), [](char c) { return (c & 0x80) != 0; }))
            return false;
        // Refusing duplicates keeps Find's answer unambiguous: each name maps to exactly one
        // record.
        if (FIndex.contains(record.Name))
            return false;
        record.Bytes = QByteArray::fromRawData(directory.constData() + at, length);
        FIndex.insert(record.Name, static_cast<int>(FRecords.size()));
        FRecords.push_back(std::move(record));
        at += length;
    }
    // The records must fill the directory exactly; bytes left over after count records make Read
    // fail.
    return at == directory.size();
}

bool TZipDirectory::ReadZip64End(QFile &file, const char *locator, quint64 &count, quint64 &directorySize,
                                 quint64 &directoryOffset, qint64 &directoryEnd)
{
    const quint64 at = U64(locator + 8);
    // The locator must name disk 0 for the ZIP64 end record and one disk in all, and it must point
    // no further than the directory's end.
    if (U32(locator + 4) != 0 || U32(locator + 16) != 1 || at > static_cast<quint64>(directoryEnd) ||
        !file.seek(static_cast<qint64>(at)))
        return false;
    const QByteArray record = file.read(Zip64EndSize);
    if (record.size() != Zip64EndSize)
        return false;
    const char *r = record.constData();
    count = U64(r + 24);
    directorySize = U64(r + 40);
    directoryOffset = U64(r + 48);
    // One disk, the record directly before its locator, and values that still fit the plain records.
    if (U32(r) != Zip64EndSignature || U64(r + 4) != Zip64EndSize - 12 || U32(r + 16) != 0 || U32(r + 20) != 0 ||
        U64(r + 32) != count || at + Zip64EndSize + 20 != static_cast<quint64>(directoryEnd) ||
        directorySize >= 0xFFFFFFFF || directoryOffset >= 0xFFFFFFFF || count >= 0x7FFFFFFF)
        return false;
    // Example: a ZIP64 end record at 5000 puts its locator at 5056 and the end record at 5076,
    // which is the directoryEnd passed in; the directory must now end at 5000.
    directoryEnd = static_cast<qint64>(at);
    return true;
}

void TZipDirectory::DosTimeOf(std::time_t time, quint16 &dosTime, quint16 &dosDate)
{
    std::tm local{};
    localtime_r(&time, &local);
    // tm_year counts from 1900, so a value below 80 lies before 1980, which DOS form cannot hold;
    // such times become midnight on day 1 of month 1 of 1980, giving a dosDate of 33.
    if (local.tm_year < 80) {
        dosTime = 0;
        dosDate = (1 << 5) | 1;
        return;
    }
    // Seconds are halved. Example: 13:45:31 gives (13<<11)|(45<<5)|15 = 26624 + 1440 + 15 = 28079.
    dosTime = static_cast<quint16>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec >> 1));
    // tm_mon counts from 0 while DOS months count from 1, and the year field counts years since
    // 1980.
    dosDate = static_cast<quint16>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

bool TZipDirectory::Holds(quint16 dosDate, quint16 dosTime, qint64 size, const TZipSourceFile &file)
{
    if (size != file.Size)
        return false;
    quint16 fileTime = 0;
    quint16 fileDate = 0;
    DosTimeOf(file.MTime, fileTime, fileDate);
    // With the date in the high 16 bits and the time in the low, a larger number is always a later
    // moment, because each part runs from most to least significant field.
    const auto stamp = [](quint16 date, quint16 time) { return (static_cast<quint32>(date) << 16) | time; };
    return stamp(fileDate, fileTime) <= stamp(dosDate, dosTime);
}

qint64 TZipDirectory::LiveBytes() const
{
    qint64 live = 0;
    for (const TRecord &record : FRecords)
        live += 30 + record.Name.size() + record.ExtraLength + record.CompSize + ((record.Flags & 0x0008) ? 16 : 0);
    return live;
}

qint64 TZipDirectory::DataOffset(int fd, const TRecord &record)
{
    constexpr quint32 LocalSignature = 0x04034b50;
    char local[30];
    qint64 got = 0;
    // pread may return fewer bytes than asked, so the loop repeats. EINTR is retried, while end of
    // file or any other error gives -1.
    while (got < 30) {
        const ssize_t n = ::pread(fd, local + got, static_cast<std::size_t>(30 - got), record.Offset + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        got += n;
    }
    if (U32(local) != LocalSignature)
        return -1;
    // The lengths at offsets 26 and 28 come from the local header itself, because they can differ
    // from the directory's. Example: offset 1000 with an 8-byte name and no extra field puts the
    // data at 1038.
    return static_cast<qint64>(record.Offset) + 30 + U16(local + 26) + U16(local + 28);
}
