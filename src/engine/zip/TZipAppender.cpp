#include "engine/zip/TZipAppender.h"

#include "engine/zip/TZipAesCipher.h"
#include "engine/zip/TZipCrypto.h"
#include "engine/zip/TZipPackedSource.h"
#include "engine/zip/TZipSourceObserver.h"
#include "engine/zip/TZipWorkerPool.h"
#include "platform/TRunPriority.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

constexpr qint64 Chunk = 1024 * 1024;
constexpr qint64 ProgressStep = 256 * 1024;
constexpr qint64 Zip32Limit = 0xF0000000; // kept well below 4 GB: files may grow while they are read

void Put16(QByteArray &out, quint16 value)
{
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    out.append(bytes, 2);
}

void Put32(QByteArray &out, quint32 value)
{
    Put16(out, static_cast<quint16>(value & 0xFFFF));
    Put16(out, static_cast<quint16>(value >> 16));
}

void Put64(QByteArray &out, quint64 value)
{
    Put32(out, static_cast<quint32>(value & 0xFFFFFFFF));
    Put32(out, static_cast<quint32>(value >> 32));
}

// A directory record as stored, pointing at its entry's new place.
QByteArray MovedRecord(const TZipDirectory::TRecord &record, qint64 offset)
{
    constexpr qsizetype OffsetField = 42;
    QByteArray bytes = record.Bytes;
    for (int i = 0; i < 4; ++i)
        bytes[OffsetField + i] = static_cast<char>((static_cast<quint64>(offset) >> (8 * i)) & 0xFF);
    return bytes;
}

QString UnreadableEntry(const TZipDirectory::TRecord &record)
{
    return QStringLiteral("Der Eintrag %1 der Zipdatei kann nicht gelesen werden").arg(QString::fromUtf8(record.Name));
}

// Where an entry of the archive open as fd ends: after its data and its data descriptor, if it has one. -1 when its
// local header cannot be read.
qint64 EntryEnd(int fd, const TZipDirectory::TRecord &record)
{
    constexpr quint32 DescriptorSignature = 0x08074b50;
    const qint64 data = TZipDirectory::DataOffset(fd, record);
    if (data < 0)
        return -1;
    const qint64 end = data + record.CompSize;
    if ((record.Flags & 0x0008) == 0)
        return end;
    unsigned char signature[4] = {};
    if (::pread(fd, signature, sizeof signature, end) != static_cast<ssize_t>(sizeof signature))
        return -1;
    const quint32 value = signature[0] | (signature[1] << 8) | (signature[2] << 16) | (quint32(signature[3]) << 24);
    return end + (value == DescriptorSignature ? 16 : 12);
}

} // namespace

TZipAppender::TZipAppender(TZipSourceObserver &observer)
    : FObserver(observer)
{}

TZipAppender::~TZipAppender()
{
    FStop = true;
    if (FCopier.joinable())
        FCopier.join();
    if (FTo >= 0)
        ::close(FTo);
    // The old archive has been replaced by now, and this is its last handle: closing it makes the system drop its
    // cached pages, which takes a while for a large archive and need not hold up the caller.
    if (FFrom >= 0)
        std::thread([fd = FFrom] { ::close(fd); }).detach();
}

bool TZipAppender::Begin(const QString &base, const TZipDirectory &directory, const QString &work)
{
    FDirectory = &directory;
    FFrom = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_CLOEXEC);
    FTo = ::open(QFile::encodeName(work).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (FFrom < 0 || FTo < 0) {
        Abandon();
        return false;
    }
    FCopier = TRunPriority::Start([this] {
        CopyKept();
        FCopyEnded = true;
    });
    return true;
}

bool TZipAppender::BeginNew(const QString &work)
{
    FDirectory = &FNothing;
    FTo = ::open(QFile::encodeName(work).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FCopied = FTo >= 0;
    FCopyEnded = true;
    return FTo >= 0;
}

void TZipAppender::Abandon()
{
    FStop = true;
    if (FCopier.joinable())
        FCopier.join();
    for (int *fd : {&FFrom, &FTo}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool TZipAppender::HasRoom(const TZipDirectory &directory)
{
    const qint64 unused = directory.DirectoryOffset() - directory.LiveBytes();
    return unused * 5 <= directory.DirectoryOffset();
}

bool TZipAppender::Fits(const TZipDirectory &directory, qint64 plannedSize, std::size_t plannedCount)
{
    // Stored blocks, encryption headers, local headers and directory records, all generously counted.
    const qint64 bound = directory.DirectoryOffset() + static_cast<qint64>(directory.Records().size()) * 64 +
                         plannedSize + plannedSize / 64 + static_cast<qint64>(plannedCount) * 1024;
    // The number of entries is not limited: past 65,534 the directory ends with a ZIP64 end record.
    return bound < Zip32Limit;
}

bool TZipAppender::WriteAll(const char *data, qint64 length)
{
    // Small entries are gathered and written a megabyte at a time: two system calls per file would cost more than
    // compressing it.
    if (FPending.size() + length <= Chunk) {
        FPending.append(data, static_cast<qsizetype>(length));
        FOffset += length;
        return true;
    }
    if (!Flush())
        return false;
    if (length < Chunk) {
        FPending.append(data, static_cast<qsizetype>(length));
        FOffset += length;
        return true;
    }
    FOffset += length;
    return WriteOut(data, length);
}

bool TZipAppender::Flush()
{
    const bool ok = WriteOut(FPending.constData(), FPending.size());
    FPending.clear();
    return ok;
}

bool TZipAppender::WriteOut(const char *data, qint64 length)
{
    while (length > 0) {
        const ssize_t n = ::write(FTo, data, static_cast<std::size_t>(std::min(length, Chunk)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            FError = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            return false;
        }
        data += n;
        length -= n;
    }
    return true;
}

void TZipAppender::CopyKept()
{
    FCopied = CopyRange(0, FDirectory->DirectoryOffset(), FCopyError);
}

bool TZipAppender::CopyRange(qint64 from, qint64 length, QString &error)
{
    // In the kernel where it can (no trip through this process), in steps that leave room to stop.
    constexpr qint64 Step = 32 * 1024 * 1024;
    const qint64 stop = from + length;
    loff_t in = from;
    bool kernel = true;
    QByteArray buffer;
    while (in < stop && !FStop) {
        const qint64 want = std::min(Step, stop - in);
        if (kernel) {
            const ssize_t n = ::copy_file_range(FFrom, &in, FTo, nullptr, static_cast<std::size_t>(want), 0);
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
                error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            kernel = false; // across file systems, or not offered: an ordinary copy
        }
        buffer.resize(static_cast<qsizetype>(std::min(want, Chunk)));
        const ssize_t got = ::pread(FFrom, buffer.data(), static_cast<std::size_t>(buffer.size()), in);
        if (got <= 0) {
            error = got < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("Zipdatei zu kurz");
            return false;
        }
        for (qint64 done = 0; done < got;) {
            const ssize_t n = ::write(FTo, buffer.constData() + done, static_cast<std::size_t>(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
                return false;
            }
            done += n;
        }
        in += got;
    }
    return in == stop;
}

bool TZipAppender::Compact(const std::vector<bool> &dropped)
{
    const std::vector<TZipDirectory::TRecord> &records = FDirectory->Records();
    FOffsets.assign(records.size(), -1);
    std::vector<std::size_t> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&records](std::size_t a, std::size_t b) { return records[a].Offset < records[b].Offset; });
    // The entries that lie end to end from the start, none of them replaced, stay where the copy put them.
    qint64 cursor = 0;
    std::size_t k = 0;
    for (; k < order.size(); ++k) {
        const TZipDirectory::TRecord &record = records[order[k]];
        if (dropped[order[k]] || record.Offset != cursor)
            break;
        const qint64 end = EntryEnd(FFrom, record);
        if (end < 0)
            break;
        FOffsets[order[k]] = cursor;
        cursor = end;
    }
    if (k == order.size() && cursor == FDirectory->DirectoryOffset())
        return true;
    // Behind them the copy holds replaced entries or bytes no entry lists: the rest is copied anew, entry by entry,
    // so that every byte before the directory belongs to a listed entry (other readers, 7-Zip among them, would
    // otherwise show the stale bytes as entries of their own).
    if (::ftruncate(FTo, cursor) != 0 || ::lseek(FTo, cursor, SEEK_SET) != cursor) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    FOffset = cursor;
    // Kept entries that lay end to end in the old archive still do: each such run goes over in one copy.
    qint64 runFrom = 0;
    qint64 runEnd = -1;
    const auto copyRun = [&] {
        if (runEnd < 0)
            return true;
        if (!CopyRange(runFrom, runEnd - runFrom, FError))
            return false;
        FOffset += runEnd - runFrom;
        runEnd = -1;
        return true;
    };
    for (; k < order.size(); ++k) {
        if (dropped[order[k]])
            continue;
        const TZipDirectory::TRecord &record = records[order[k]];
        const qint64 end = EntryEnd(FFrom, record);
        if (end < 0) {
            FError = UnreadableEntry(record);
            return false;
        }
        if (record.Offset != runEnd) {
            if (!copyRun())
                return false;
            runFrom = runEnd = record.Offset;
        }
        FOffsets[order[k]] = FOffset + (record.Offset - runFrom);
        runEnd = end;
    }
    return copyRun();
}

bool TZipAppender::MoveEntry(std::size_t index)
{
    const TZipDirectory::TRecord &record = FDirectory->Records()[index];
    const qint64 end = EntryEnd(FFrom, record);
    if (end < 0) {
        FError = UnreadableEntry(record);
        return false;
    }
    const qint64 length = end - record.Offset;
    if (!CopyRange(record.Offset, length, FError))
        return false;
    FOffsets[index] = FOffset;
    FOffset += length;
    return true;
}

bool TZipAppender::WaitForCopy()
{
    while (!FCopyEnded) {
        if (!FObserver.Idle()) {
            FCancelled = true;
            Abandon();
            return false;
        }
        // The copier ends on its own; short naps keep the user interface turning meanwhile.
        for (int i = 0; i < 10 && !FCopyEnded; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (FCopier.joinable())
        FCopier.join();
    if (!FCopied) {
        FError = FCopyError.isEmpty() ? QStringLiteral("Kopie abgebrochen") : FCopyError;
        return false;
    }
    FOffset = FDirectory->DirectoryOffset();
    return true;
}

bool TZipAppender::WriteEntry(const QByteArray &password, TZipEncryption encryption, TZipAesKeyStore *aesKeys,
                              const TZipPackedFile &packed, QByteArray &record)
{
    const TZipSourceFile &file = packed.File;
    const QByteArray name = file.EntryName.toUtf8();
    const bool encrypted = !password.isEmpty();
    const bool aes = encrypted && encryption == TZipEncryption::Aes256;
    // Large files come unencrypted from the pool; their header and key stream are made here.
    std::optional<TZipCrypto> crypto;
    std::optional<TZipAesCipher> cipher;
    QByteArray header;
    if (aes && !packed.Encrypted) {
        cipher.emplace(password, aesKeys);
        header = cipher->Header();
    } else if (encrypted && !packed.Encrypted) {
        crypto.emplace(password);
        header = crypto->Header(packed.Crc);
    }
    const qint64 compSize = header.size() + packed.CompSize + (cipher ? TZipAesCipher::AuthSize : 0);
    if (FOffset + compSize + 64 + name.size() >= Zip32Limit) {
        FError = QStringLiteral("Die Zipdatei würde zu groß werden");
        return false;
    }
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    TZipDirectory::DosTimeOf(file.MTime, dosTime, dosDate);
    const bool utf8 = std::any_of(name.cbegin(), name.cend(), [](char c) { return (c & 0x80) != 0; });
    const quint16 flags = static_cast<quint16>((encrypted ? 0x0001 : 0) | (utf8 ? 0x0800 : 0));
    const auto offset = static_cast<quint32>(FOffset);
    // An AES entry names the method in its extra field, and its checksum is left out (AE-2): the authentication
    // code checks the data instead, without telling anything about the plain text.
    const QByteArray extra = aes ? TZipAesCipher::ExtraField(8) : QByteArray();

    // The fields the local header and the directory record have in common, from "version needed" to the extra
    // field's length.
    const auto putEntry = [&](QByteArray &out) {
        Put16(out, aes ? TZipAesCipher::VersionNeeded : 20);
        Put16(out, flags);
        Put16(out, aes ? TZipAesCipher::Method : 8);
        Put16(out, dosTime);
        Put16(out, dosDate);
        Put32(out, aes ? 0 : packed.Crc);
        Put32(out, static_cast<quint32>(compSize));
        Put32(out, static_cast<quint32>(packed.Read));
        Put16(out, static_cast<quint16>(name.size()));
        Put16(out, static_cast<quint16>(extra.size()));
    };
    QByteArray local;
    Put32(local, 0x04034b50);
    putEntry(local);
    local.append(name);
    local.append(extra);
    if (!WriteAll(local.constData(), local.size()) || !WriteAll(header.constData(), header.size()))
        return false;

    QFile spill;
    if (!packed.SpillPath.isEmpty()) {
        spill.setFileName(packed.SpillPath);
        if (!spill.open(QIODevice::ReadOnly)) {
            FError = spill.errorString();
            return false;
        }
    }
    QByteArray buffer;
    qint64 written = 0;
    qint64 reported = 0;
    qint64 unreported = 0;
    while (written < packed.CompSize) {
        const qint64 n = std::min(Chunk, packed.CompSize - written);
        const char *data = nullptr;
        if (spill.isOpen() || crypto || cipher) {
            buffer.resize(static_cast<qsizetype>(n));
            if (spill.isOpen()) {
                if (spill.read(buffer.data(), n) != n) {
                    FError = spill.errorString();
                    return false;
                }
            } else {
                std::memcpy(buffer.data(), packed.Data.constData() + written, static_cast<std::size_t>(n));
            }
            if (crypto)
                crypto->Encrypt(buffer.data(), n);
            if (cipher)
                cipher->Encrypt(buffer.data(), n);
            data = buffer.constData();
        } else {
            data = packed.Data.constData() + written;
        }
        if (!WriteAll(data, n))
            return false;
        written += n;
        // Progress counts the file's bytes, in proportion to the packed bytes written.
        const auto done =
            static_cast<qint64>(static_cast<double>(packed.Read) * written / static_cast<double>(packed.CompSize));
        unreported += done - reported;
        reported = done;
        if (unreported >= ProgressStep || (written == packed.CompSize && unreported > 0)) {
            const qint64 step = unreported;
            unreported = 0;
            if (!FObserver.FileProgress(step)) {
                FCancelled = true;
                return false;
            }
        }
    }

    if (cipher) {
        const QByteArray code = cipher->AuthCode();
        if (!WriteAll(code.constData(), code.size()))
            return false;
    }

    Put32(record, 0x02014b50);
    Put16(record, 0x033F); // made on Unix, by a writer of version 6.3, as libzip marks its entries
    putEntry(record);
    Put16(record, 0);                            // comment
    Put16(record, 0);                            // disk
    Put16(record, 0);                            // internal attributes
    Put32(record, (0100000u | file.Mode) << 16); // a regular file with its permission bits, as Info-ZIP
    Put32(record, offset);
    record.append(name);
    record.append(extra);
    return true;
}

bool TZipAppender::Write(TZipWorkerPool &pool, const QByteArray &password, const std::vector<TItem> &items)
{
    if (!WaitForCopy())
        return false;
    const TZipDirectory &directory = *FDirectory;
    std::vector<bool> dropped(directory.Records().size(), false);
    for (const TItem &item : items) {
        if (item.Replaces >= 0)
            dropped[static_cast<std::size_t>(item.Replaces)] = true;
    }
    if (!Compact(dropped))
        return false;
    std::vector<QByteArray> replaced(directory.Records().size());
    // The new entries' records end to end, as they go into the directory: one buffer rather than one per entry.
    QByteArray added;
    std::size_t addedCount = 0;
    for (const TItem &item : items) {
        FObserver.FileStarted(pool.File(item.Job));
        const TZipPackedFile *packed = pool.Wait(item.Job, [this] { return FObserver.Idle(); });
        if (packed == nullptr) {
            FCancelled = true;
            return false;
        }
        if (packed->Outcome != TZipSourceObserver::Failed) {
            QByteArray &record = item.Replaces >= 0 ? replaced[static_cast<std::size_t>(item.Replaces)] : added;
            if (!WriteEntry(password, pool.Encryption(), pool.AesKeys(), *packed, record))
                return false;
            if (item.Replaces < 0)
                ++addedCount;
        } else if (item.Replaces >= 0) {
            // The older copy stays: its bytes, left out above, follow the entries written so far.
            if (!Flush() || !MoveEntry(static_cast<std::size_t>(item.Replaces)))
                return false;
            FKeptOlder.append(packed->File.EntryName);
        }
        TZipPackedSource::ReportFinished(*packed, FObserver);
        pool.Release(item.Job);
    }

    // The kept entries' records come first, in their old order, then the new ones.
    const qint64 listingOffset = FOffset;
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        const QByteArray record =
            replaced[i].isEmpty() ? MovedRecord(directory.Records()[i], FOffsets[i]) : replaced[i];
        if (!WriteAll(record.constData(), record.size()))
            return false;
    }
    if (!WriteAll(added.constData(), added.size()))
        return false;
    added = QByteArray();
    const qint64 listingSize = FOffset - listingOffset;
    const auto entries = static_cast<quint64>(replaced.size() + addedCount);
    QByteArray end;
    // More entries than the plain end record can count: a ZIP64 end record and its locator go before it, and the
    // plain record's count says to look there. Sizes and offsets stay below 4 GB, so the entries need no ZIP64.
    const bool zip64 = entries >= 0xFFFF;
    if (zip64) {
        const qint64 zip64End = listingOffset + listingSize;
        Put32(end, 0x06064b50);
        Put64(end, 44); // size of the record after this field
        Put16(end, 0x033F);
        Put16(end, 45);
        Put32(end, 0);
        Put32(end, 0);
        Put64(end, entries);
        Put64(end, entries);
        Put64(end, static_cast<quint64>(listingSize));
        Put64(end, static_cast<quint64>(listingOffset));
        Put32(end, 0x07064b50);
        Put32(end, 0);
        Put64(end, static_cast<quint64>(zip64End));
        Put32(end, 1);
    }
    const auto count = static_cast<quint16>(zip64 ? 0xFFFF : entries);
    Put32(end, 0x06054b50);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, count);
    Put16(end, count);
    Put32(end, static_cast<quint32>(listingSize));
    Put32(end, static_cast<quint32>(listingOffset));
    Put16(end, static_cast<quint16>(directory.Comment().size()));
    end.append(directory.Comment());
    if (!WriteAll(end.constData(), end.size()) || !Flush())
        return false;
    const int to = FTo;
    FTo = -1;
    if (::close(to) != 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}
