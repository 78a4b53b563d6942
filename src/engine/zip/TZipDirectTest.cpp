/*
 * Checks zip entries by reading their bytes straight from the archive with pread, deciphering
 * traditional or AES encryption, inflating Deflate data and comparing the resulting size and
 * CRC-32 with the directory record. Check picks one of three paths: bytes already deciphered in a
 * batch by DecipherAhead (CheckAhead), an entry read whole into memory (CheckWhole, then
 * CheckStored and CheckDeciphered), or a larger entry streamed in chunks through zlib
 * (CheckStreaming). FPacked and FPlain are reused from entry to entry, while bigSlot, shared by
 * every tester built with it, lets only one large entry sit in memory at a time. OnPlain receives
 * the checked bytes in order, and a refusal from it ends the check as a write error.
 */
#include "engine/zip/TZipDirectTest.h"

#include "engine/zip/TZipAesCipher.h"
#include "engine/zip/TZipCrypto.h"
#include "engine/zip/TZipMaster.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

// Entries up to this size are checked whole in memory; one larger entry at a time too, its stored and plain bytes
// together up to the second bound. Anything larger streams through zlib.
constexpr quint64 InMemoryLimit = 16 * 1024 * 1024;
constexpr quint64 LargeInMemoryLimit = 128 * 1024 * 1024;
// Size of each read in CheckStreaming, and of the buffer that takes inflated output.
constexpr qint64 Chunk = 1024 * 1024;

// Bits of the general-purpose flags and the Deflate method number as a directory record holds
// them; a central record's fixed part is 46 bytes, followed by the name and then the extra fields.
constexpr quint16 Encrypted = 0x0001;
constexpr quint16 StrongEncryption = 0x0040;
constexpr quint16 Deflate = 8;
constexpr int CentralRecordSize = 46;

TZipDirectTest::TResult Damaged(bool encrypted)
{
    // Garbage after a password whose check byte happened to fit looks the same as damaged data.
    return {encrypted ? zmPasswordError : zmEntryError, false, QStringLiteral("beschädigte Daten")};
}

TZipDirectTest::TResult WriteFailed()
{
    // The detail is the text for the current errno, whatever set it last.
    return {zmEntryError, false, QString::fromLocal8Bit(std::strerror(errno))};
}

TZipDirectTest::TResult Unauthentic()
{
    // A failed AES authentication code is reported with the same code as a checksum mismatch.
    return {zmCrcError, false, QStringLiteral("Authentifizierungscode stimmt nicht")};
}

// The real method of an AES entry, from its directory record's extra fields.
std::optional<quint16> AesMethodOf(const TZipDirectory::TRecord &record)
{
    // The extra fields start after the fixed part and the name: with a 10-byte name they start at
    // byte 56 of Bytes. The bound check keeps the parse inside Bytes, and only records carrying
    // the AES method are parsed.
    const qint64 at = CentralRecordSize + record.Name.size();
    if (record.Method != TZipAesCipher::Method || at + record.ExtraLength > record.Bytes.size())
        return std::nullopt;
    return TZipAesCipher::RealMethod(record.Bytes.constData() + at, record.ExtraLength);
}

} // namespace

bool TZipDirectTest::HoldsInMemory(quint64 size, quint64 stored, std::atomic<bool> &bigSlot, bool &big)
{
    // Example: a 20 MiB entry stored in 19 MiB is big, since 20 MiB exceeds 16 MiB. Its 39 MiB
    // total stays under 128 MiB, so it is held in memory if exchange finds bigSlot free. The size
    // test comes first so that an entry too large never takes the slot. exchange returns the old
    // value, so true means another thread holds the slot.
    big = size > InMemoryLimit || stored > InMemoryLimit + 1024;
    return !big || (size + stored <= LargeInMemoryLimit && !bigSlot.exchange(true));
}

bool TZipDirectTest::Suits(const TZipDirectory &directory)
{
    // For an empty directory all_of gives true. An AES-marked record needs its AES extra field and
    // the encrypted flag, so that FactsOf can give its real method.
    return std::all_of(directory.Records().cbegin(), directory.Records().cend(), [](const auto &record) {
        const TFacts facts = FactsOf(record);
        return (facts.Method == 0 || facts.Method == Deflate) && (record.Flags & StrongEncryption) == 0 &&
               (record.Method != TZipAesCipher::Method || (facts.Aes && facts.Encrypted));
    });
}

TZipDirectTest::TFacts TZipDirectTest::FactsOf(const TZipDirectory::TRecord &record)
{
    // For AES records the directory's method is only a marker, so the method named in the extra
    // field replaces it.
    TFacts facts{record.Method, (record.Flags & Encrypted) != 0, false, record.Size, record.Crc, record.DosTime};
    if (const std::optional<quint16> method = AesMethodOf(record)) {
        facts.Method = *method;
        facts.Aes = true;
    }
    return facts;
}

// Each tester owns one libdeflate decompressor, freed in the destructor; copying is deleted so it
// is freed once.
TZipDirectTest::TZipDirectTest(int fd, QByteArray password, std::atomic<bool> &bigSlot)
    : FFd(fd)
    , FPassword(std::move(password))
    , FBigSlot(bigSlot)
    , FInflater(libdeflate_alloc_decompressor())
{}

TZipDirectTest::~TZipDirectTest()
{
    libdeflate_free_decompressor(FInflater);
}

bool TZipDirectTest::Read(char *data, qint64 length, qint64 offset)
{
    qint64 got = 0;
    // pread may return fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is retried.
    while (got < length) {
        const ssize_t n = ::pread(FFd, data + got, static_cast<std::size_t>(length - got), offset + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO; // the archive ends before the entry does
        // Returns false with errno set, which callers turn into their message.
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

bool TZipDirectTest::DeciphersAhead(const TZipDirectory::TRecord &record)
{
    const TFacts entry = FactsOf(record);
    // Only traditional encryption qualifies, small enough for memory and at least a header long,
    // so CheckAhead can read the check byte from the first 12 bytes.
    return entry.Encrypted && !entry.Aes && entry.Size <= InMemoryLimit &&
           static_cast<quint64>(record.CompSize) <= InMemoryLimit + 1024 && record.CompSize >= TZipCrypto::HeaderSize;
}

void TZipDirectTest::DecipherAhead(const std::vector<const TZipDirectory::TRecord *> &records)
{
    // Entries left over from an earlier batch are dropped.
    FAhead.clear();
    FAhead.reserve(records.size());
    // Both vectors are reserved to the full count, so emplace_back never reallocates while parts
    // holds pointers to the TZipCrypto objects and references into FAhead are in use.
    std::vector<TZipCrypto> keys;
    keys.reserve(records.size());
    std::vector<TZipCrypto::TPart> parts;
    for (const TZipDirectory::TRecord *record : records) {
        // Anything else is left to Check as it comes.
        if (FPassword.isEmpty() || !DeciphersAhead(*record))
            continue;
        const qint64 at = TZipDirectory::DataOffset(FFd, *record);
        if (at < 0)
            continue;
        TAhead &ahead = FAhead.emplace_back();
        ahead.Record = record;
        ahead.Bytes.resize(static_cast<qsizetype>(record->CompSize));
        // The read error stays in the TAhead, so Check reports it for this entry later; the entry
        // gets no part to decipher.
        if (!Read(ahead.Bytes.data(), record->CompSize, at)) {
            ahead.ReadError = QString::fromLocal8Bit(std::strerror(errno));
            continue;
        }
        parts.push_back({&keys.emplace_back(FPassword), ahead.Bytes.data(), record->CompSize});
    }
    // Deciphers every part in place, each starting with its encryption header, so the key streams
    // run through the header first as Decrypt would.
    TZipCrypto::DecryptTogether(std::move(parts));
}

TZipDirectTest::TResult TZipDirectTest::Check(const TZipDirectory::TRecord &record, std::atomic<qint64> &checked,
                                              const std::atomic<bool> &stop)
{
    // The search compares addresses, so the record must be the same object passed to
    // DecipherAhead. The entry is taken out, so a second Check of it goes the normal way.
    const auto ahead = std::find_if(FAhead.begin(), FAhead.end(), [&](const TAhead &a) { return a.Record == &record; });
    if (ahead != FAhead.end()) {
        TAhead taken = std::move(*ahead);
        FAhead.erase(ahead);
        return CheckAhead(record, taken, checked);
    }
    qint64 at = TZipDirectory::DataOffset(FFd, record);
    if (at < 0)
        return {zmEntryError, false, QStringLiteral("Eintrag nicht gefunden")};
    qint64 stored = record.CompSize;
    const TFacts entry = FactsOf(record);
    // No detail: WrongPassword alone tells the caller.
    if (entry.Encrypted && FPassword.isEmpty())
        return {zmPasswordError, true, {}};
    // Shorter than the salt, verifier and authentication code together.
    if (entry.Aes && stored < TZipAesCipher::Overhead)
        return Damaged(true);
    if (entry.Encrypted && !entry.Aes) {
        if (stored < TZipCrypto::HeaderSize)
            return Damaged(true);
        // The header alone tells a wrong password (with a chance of 1 in 256 to let one through).
        char header[TZipCrypto::HeaderSize];
        if (!Read(header, TZipCrypto::HeaderSize, at))
            return {zmEntryError, false, QString::fromLocal8Bit(std::strerror(errno))};
        TZipCrypto crypto(FPassword);
        crypto.Decrypt(header, TZipCrypto::HeaderSize);
        if (!TZipCrypto::HeaderFits(header, record.Crc, record.DosTime))
            return {zmPasswordError, true, {}};
    }
    bool big = false;
    if (HoldsInMemory(record.Size, static_cast<quint64>(stored), FBigSlot, big)) {
        TResult result = CheckWhole(entry, at, stored, checked);
        // The slot was taken by HoldsInMemory; the large buffers are released and the slot given
        // back whatever the result.
        if (big) {
            FPacked = QByteArray();
            FPlain = QByteArray();
            FBigSlot = false;
        }
        return result;
    }
    return CheckStreaming(entry, at, stored, checked, stop);
}

TZipDirectTest::TResult TZipDirectTest::CheckAhead(const TZipDirectory::TRecord &record, TAhead &ahead,
                                                   std::atomic<qint64> &checked)
{
    if (!ahead.ReadError.isEmpty())
        return {zmEntryError, false, ahead.ReadError};
    // Bytes holds the deciphered header followed by the entry's bytes.
    if (!TZipCrypto::HeaderFits(ahead.Bytes.constData(), record.Crc, record.DosTime))
        return {zmPasswordError, true, {}};
    const TFacts entry = FactsOf(record);
    const char *data = ahead.Bytes.constData() + TZipCrypto::HeaderSize;
    TResult result = CheckDeciphered(data, static_cast<std::size_t>(ahead.Bytes.size() - TZipCrypto::HeaderSize), entry,
                                     FInflater, FPlain, checked);
    if (result.Code != 0 || !OnPlain)
        return result;
    // A stored entry's bytes are handed over from ahead.Bytes, past the header; a deflated one's
    // from FPlain.
    if (!OnPlain(entry.Method == Deflate ? FPlain.constData() : data, entry.Size))
        return WriteFailed();
    return result;
}

TZipDirectTest::TResult TZipDirectTest::CheckWhole(const TFacts &entry, qint64 at, qint64 stored,
                                                   std::atomic<qint64> &checked)
{
    FPacked.resize(static_cast<qsizetype>(stored));
    if (!Read(FPacked.data(), stored, at))
        return {zmEntryError, false, QString::fromLocal8Bit(std::strerror(errno))};
    TResult result = CheckStored(FPacked, entry, FPassword, FInflater, FPlain, checked, AesKeys);
    if (result.Code != 0 || !OnPlain)
        return result;
    // The checked bytes: inflated into FPlain, or stored as they are after the encryption header.
    const qsizetype header = entry.Aes ? TZipAesCipher::HeaderSize : entry.Encrypted ? TZipCrypto::HeaderSize : 0;
    const char *plain = entry.Method == Deflate ? FPlain.constData() : FPacked.constData() + header;
    if (!OnPlain(plain, entry.Size))
        return WriteFailed();
    return result;
}

TZipDirectTest::TResult TZipDirectTest::CheckStored(QByteArray &stored, const TFacts &entry, const QByteArray &password,
                                                    libdeflate_decompressor *inflater, QByteArray &plain,
                                                    std::atomic<qint64> &checked, const TZipAesKeyStore *aesKeys)
{
    const char *data = stored.constData();
    auto length = static_cast<std::size_t>(stored.size());
    // AES layout: salt and password verifier (HeaderSize), then the enciphered body, then AuthSize
    // bytes of authentication code; Overhead covers header and code.
    if (entry.Aes) {
        if (length < TZipAesCipher::Overhead)
            return Damaged(true);
        TZipAesCipher cipher(password, data, aesKeys);
        if (!cipher.VerifierFits(data + TZipAesCipher::SaltSize))
            return {zmPasswordError, true, {}};
        length -= TZipAesCipher::Overhead;
        char *body = stored.data() + TZipAesCipher::HeaderSize;
        cipher.Decrypt(body, static_cast<qint64>(length));
        // The code is compared after Decrypt has run over the body, so the cipher's code covers
        // exactly the length bytes of the body.
        if (cipher.AuthCode() != QByteArrayView(body + length, TZipAesCipher::AuthSize))
            return Unauthentic();
        data = body;
    } else if (entry.Encrypted) {
        if (length < TZipCrypto::HeaderSize)
            return Damaged(true);
        TZipCrypto crypto(password);
        // The whole buffer is deciphered in one pass because the key stream runs through the
        // header before the data.
        crypto.Decrypt(stored.data(), stored.size());
        if (!TZipCrypto::HeaderFits(stored.constData(), entry.Crc, entry.DosTime))
            return {zmPasswordError, true, {}};
        data += TZipCrypto::HeaderSize;
        length -= TZipCrypto::HeaderSize;
    }
    return CheckDeciphered(data, length, entry, inflater, plain, checked);
}

TZipDirectTest::TResult TZipDirectTest::CheckDeciphered(const char *data, std::size_t length, const TFacts &entry,
                                                        libdeflate_decompressor *inflater, QByteArray &plain,
                                                        std::atomic<qint64> &checked)
{
    if (entry.Method == Deflate) {
        // One byte more than the entry's size: if Size is 1000 and the stream inflates to 1001
        // bytes, libdeflate succeeds and the size check below reports a checksum error; output
        // beyond 1001 bytes fails libdeflate and counts as damaged.
        plain.resize(static_cast<qsizetype>(entry.Size) + 1);
        std::size_t actual = 0;
        if (libdeflate_deflate_decompress(inflater, data, length, plain.data(), static_cast<std::size_t>(plain.size()),
                                          &actual) != LIBDEFLATE_SUCCESS)
            return Damaged(entry.Encrypted);
        data = plain.constData();
        length = actual;
    }
    // Counted before the size and checksum are compared, so bytes of a failing entry count too.
    checked.fetch_add(static_cast<qint64>(length), std::memory_order_relaxed);
    // An AES entry of the AE-2 kind has no checksum; its authentication code stood for it.
    const bool summed = !entry.Aes || entry.Crc != 0;
    if (length != entry.Size || (summed && libdeflate_crc32(0, data, length) != entry.Crc))
        return {zmCrcError, false, {}};
    return {};
}

TZipDirectTest::TResult TZipDirectTest::CheckStreaming(const TFacts &entry, qint64 at, qint64 stored,
                                                       std::atomic<qint64> &checked, const std::atomic<bool> &stop)
{
    // For AES the header is read and skipped, and stored shrinks by the full overhead, so the loop
    // covers only the body and the code is found at at + stored afterwards.
    const bool encrypted = entry.Encrypted;
    std::optional<TZipCrypto> crypto;
    std::optional<TZipAesCipher> cipher;
    if (entry.Aes) {
        char header[TZipAesCipher::HeaderSize];
        if (!Read(header, TZipAesCipher::HeaderSize, at))
            return {zmEntryError, false, QString::fromLocal8Bit(std::strerror(errno))};
        cipher.emplace(FPassword, header, AesKeys);
        if (!cipher->VerifierFits(header + TZipAesCipher::SaltSize))
            return {zmPasswordError, true, {}};
        at += TZipAesCipher::HeaderSize;
        stored -= TZipAesCipher::Overhead;
    } else if (encrypted) {
        crypto.emplace(FPassword);
        char header[TZipCrypto::HeaderSize];
        if (!Read(header, TZipCrypto::HeaderSize, at))
            return {zmEntryError, false, QString::fromLocal8Bit(std::strerror(errno))};
        // The traditional header is deciphered only to advance the key stream; Check has already
        // tested its check byte.
        crypto->Decrypt(header, TZipCrypto::HeaderSize);
        at += TZipCrypto::HeaderSize;
        stored -= TZipCrypto::HeaderSize;
    }
    const bool deflated = entry.Method == Deflate;
    z_stream z{};
    // Negative window bits: a raw Deflate stream without a zlib header.
    if (deflated && inflateInit2(&z, -15) != Z_OK)
        return {zmEntryError, false, QStringLiteral("zlib")};
    FPacked.resize(static_cast<qsizetype>(Chunk));
    FPlain.resize(static_cast<qsizetype>(Chunk));
    quint32 crc = 0;
    qint64 produced = 0;
    // A stored entry needs no stream end, so it counts as ended from the start.
    bool ended = !deflated;
    TResult result;
    // stop is looked at once per chunk, so giving up takes at most one chunk's work.
    for (qint64 done = 0; done < stored && !stop.load(std::memory_order_relaxed);) {
        const qint64 n = std::min(Chunk, stored - done);
        if (!Read(FPacked.data(), n, at + done)) {
            result = {zmEntryError, false, QString::fromLocal8Bit(std::strerror(errno))};
            break;
        }
        done += n;
        if (crypto)
            crypto->Decrypt(FPacked.data(), n);
        if (cipher)
            cipher->Decrypt(FPacked.data(), n);
        if (!deflated) {
            if (OnPlain && !OnPlain(FPacked.constData(), n)) {
                result = WriteFailed();
                break;
            }
            crc = static_cast<quint32>(libdeflate_crc32(crc, FPacked.constData(), static_cast<std::size_t>(n)));
            produced += n;
            checked.fetch_add(n, std::memory_order_relaxed);
            continue;
        }
        z.next_in = reinterpret_cast<Bytef *>(FPacked.data());
        z.avail_in = static_cast<uInt>(n);
        // Until this input is used up and no output is pending any more.
        do {
            z.next_out = reinterpret_cast<Bytef *>(FPlain.data());
            z.avail_out = static_cast<uInt>(FPlain.size());
            const int status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_BUF_ERROR)
                break; // nothing to do without more input
            if (status != Z_OK && status != Z_STREAM_END) {
                result = Damaged(encrypted);
                break;
            }
            const auto out = static_cast<std::size_t>(FPlain.size() - z.avail_out);
            if (OnPlain && out > 0 && !OnPlain(FPlain.constData(), static_cast<qint64>(out))) {
                result = WriteFailed();
                break;
            }
            crc = static_cast<quint32>(libdeflate_crc32(crc, FPlain.constData(), out));
            produced += static_cast<qint64>(out);
            checked.fetch_add(static_cast<qint64>(out), std::memory_order_relaxed);
            ended = status == Z_STREAM_END;
        } while (!ended && (z.avail_in > 0 || z.avail_out == 0));
        if (result.Code != 0)
            break;
    }
    if (deflated)
        inflateEnd(&z);
    // The chunk buffers are released so they do not stay allocated after a long entry.
    FPacked = QByteArray();
    FPlain = QByteArray();
    // After stop the result so far is returned, Code 0 if nothing failed, without the final
    // checks.
    if (result.Code != 0 || stop.load())
        return result;
    // The input ran out before the Deflate stream ended, as with a truncated entry.
    if (!ended)
        return Damaged(encrypted);
    if (cipher) {
        char code[TZipAesCipher::AuthSize];
        if (!Read(code, TZipAesCipher::AuthSize, at + stored))
            return {zmEntryError, false, QString::fromLocal8Bit(std::strerror(errno))};
        if (cipher->AuthCode() != QByteArrayView(code, TZipAesCipher::AuthSize))
            return Unauthentic();
    }
    // Same rule as in CheckDeciphered: an AES entry with a zero checksum is judged only by its
    // size and authentication code.
    const bool summed = !entry.Aes || entry.Crc != 0;
    if (produced != static_cast<qint64>(entry.Size) || (summed && crc != entry.Crc))
        return {zmCrcError, false, {}};
    return {};
}
