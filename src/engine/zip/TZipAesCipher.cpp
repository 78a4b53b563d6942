/*
 * Enciphers and deciphers one WinZip AES-256 entry, and writes and reads its extra field. A cipher
 * takes a random salt when writing or the stored salt when reading. Derive then gets 66 bytes of
 * key material, either from a TZipAesKeyStore or from DeriveKey. Crypt makes the CTR key stream in
 * 1 KiB batches that carry over between calls. Encrypt and Decrypt both feed the ciphertext into
 * the HMAC whose truncated digest AuthCode returns.
 */
#include "engine/zip/TZipAesCipher.h"

#include "engine/zip/TZipAesKeyStore.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <nettle/memxor.h>
#include <nettle/sha1.h>

#include <array>
#include <cstring>

namespace {

constexpr int Rounds = 1000;
constexpr int KeySize = 32;
constexpr quint8 Strength256 = 3;
// The salt as 32-bit words, the unit fillRange fills: 16 bytes give 4 words.
constexpr int SaltWords = TZipAesCipher::SaltSize / 4;

using TSha1State = std::array<uint32_t, 5>;
// SHA-1's standard initial chaining values; compressing one padded key block from them gives an
// HMAC's inner or outer state after its key block.
constexpr TSha1State Sha1Start{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

// One SHA-1 block holding a 20-byte digest behind 64 bytes already hashed: the padding of an HMAC's inner or
// outer message, laid once.
struct TDigestBlock
{
    uint8_t Bytes[64] = {};
    TDigestBlock()
    {
        // From byte 20 on come the padding marker and, at 56, the length in bits, (64 + 20) * 8 =
        // 672; Put overwrites only the first 20 bytes, so this padding serves every round.
        Bytes[SHA1_DIGEST_SIZE] = 0x80;
        qToBigEndian<quint64>((64 + SHA1_DIGEST_SIZE) * 8, Bytes + 56);
    }
    void Put(const TSha1State &words)
    {
        for (int i = 0; i < 5; ++i)
            qToBigEndian<quint32>(words[static_cast<std::size_t>(i)], Bytes + 4 * i);
    }
};

} // namespace

void TZipAesCipher::DeriveKey(const QByteArray &password, const char *salt, int saltLength, int rounds, char *out,
                              int length)
{
    // Every round after the first hashes a single digest, so the rounds run on the compression function with the
    // key's inner and outer states prepared once; nettle's generic PBKDF2 takes twice as long, and an archive of many
    // small files pays it per entry.
    uint8_t key[64] = {};
    // As HMAC requires, a password longer than the 64-byte block is replaced by its SHA-1 digest;
    // a shorter one is zero-padded by the array's initialiser.
    if (password.size() > 64) {
        sha1_ctx ctx;
        sha1_init(&ctx);
        sha1_update(&ctx, static_cast<std::size_t>(password.size()),
                    reinterpret_cast<const uint8_t *>(password.constData()));
        sha1_digest(&ctx, SHA1_DIGEST_SIZE, key);
    } else {
        std::memcpy(key, password.constData(), static_cast<std::size_t>(password.size()));
    }
    TSha1State inner = Sha1Start;
    TSha1State outer = Sha1Start;
    uint8_t pad[64];
    for (int i = 0; i < 64; ++i)
        pad[i] = key[i] ^ 0x36;
    nettle_sha1_compress(inner.data(), pad);
    for (int i = 0; i < 64; ++i)
        pad[i] = key[i] ^ 0x5C;
    nettle_sha1_compress(outer.data(), pad);

    // The first round hashes salt and counter, which may be of any length, so it goes through
    // nettle's ordinary HMAC keyed with the same password.
    hmac_sha1_ctx first;
    hmac_sha1_set_key(&first, static_cast<std::size_t>(password.size()),
                      reinterpret_cast<const uint8_t *>(password.constData()));
    TDigestBlock block;
    // Each index yields 20 bytes: for 66 bytes, indexes 1 to 3 give 60 bytes and index 4 gives the
    // last 6.
    for (int done = 0, index = 1; done < length; ++index) {
        uint8_t counter[4];
        qToBigEndian<quint32>(static_cast<quint32>(index), counter);
        hmac_sha1_ctx mac = first;
        hmac_sha1_update(&mac, static_cast<std::size_t>(saltLength), reinterpret_cast<const uint8_t *>(salt));
        hmac_sha1_update(&mac, 4, counter);
        uint8_t u[SHA1_DIGEST_SIZE];
        hmac_sha1_digest(&mac, SHA1_DIGEST_SIZE, u);
        TSha1State sum;
        for (int i = 0; i < 5; ++i)
            sum[static_cast<std::size_t>(i)] = qFromBigEndian<quint32>(u + 4 * i);
        TSha1State previous = sum;
        for (int round = 1; round < rounds; ++round) {
            // One round: the previous digest through the inner state gives h, and h through the
            // outer state gives the next U, which is XORed into the sum.
            block.Put(previous);
            TSha1State h = inner;
            nettle_sha1_compress(h.data(), block.Bytes);
            block.Put(h);
            previous = outer;
            nettle_sha1_compress(previous.data(), block.Bytes);
            for (std::size_t i = 0; i < 5; ++i)
                sum[i] ^= previous[i];
        }
        uint8_t bytes[SHA1_DIGEST_SIZE];
        for (int i = 0; i < 5; ++i)
            qToBigEndian<quint32>(sum[static_cast<std::size_t>(i)], bytes + 4 * i);
        const int n = std::min(SHA1_DIGEST_SIZE, length - done);
        std::memcpy(out + done, bytes, static_cast<std::size_t>(n));
        done += n;
    }
    std::memset(key, 0, sizeof key);
    std::memset(pad, 0, sizeof pad);
}

TZipAesCipher::TZipAesCipher(const QByteArray &password, TZipAesKeyStore *keep)
{
    quint32 salt[SaltWords];
    QRandomGenerator::system()->fillRange(salt);
    std::memcpy(FSalt, salt, SaltSize);
    Derive(password, keep, nullptr);
}

TZipAesCipher::TZipAesCipher(const QByteArray &password, const char *salt, const TZipAesKeyStore *known)
{
    std::memcpy(FSalt, salt, SaltSize);
    Derive(password, nullptr, known);
}

TZipAesCipher::~TZipAesCipher()
{
    std::memset(&FAes, 0, sizeof FAes);
    std::memset(&FMac, 0, sizeof FMac);
    std::memset(FStream, 0, sizeof FStream);
}

void TZipAesCipher::Derive(const QByteArray &password, TZipAesKeyStore *keep, const TZipAesKeyStore *known)
{
    static_assert(TZipAesKeyStore::KeysSize == 2 * KeySize + VerifierSize && TZipAesKeyStore::SaltSize == SaltSize);
    TZipAesKeyStore::TKeys keys;
    // Keys found in known are used as they are; otherwise they are derived and, when keep is
    // given, stored under this salt. The 66 bytes are split into the AES key (0 to 31), the HMAC
    // key (32 to 63) and the verifier (64 and 65).
    if (!known || !known->Find(password, FSalt, keys)) {
        DeriveKey(password, FSalt, SaltSize, Rounds, keys.data(), static_cast<int>(keys.size()));
        if (keep)
            keep->Keep(password, FSalt, keys);
    }
    aes256_set_encrypt_key(&FAes, reinterpret_cast<const uint8_t *>(keys.data()));
    hmac_sha1_set_key(&FMac, KeySize, reinterpret_cast<const uint8_t *>(keys.data() + KeySize));
    std::memcpy(FVerifier, keys.data() + 2 * KeySize, VerifierSize);
    std::memset(keys.data(), 0, keys.size());
}

QByteArray TZipAesCipher::Header() const
{
    QByteArray header(FSalt, SaltSize);
    header.append(FVerifier, VerifierSize);
    return header;
}

bool TZipAesCipher::VerifierFits(const char *verifier) const
{
    return std::memcmp(verifier, FVerifier, VerifierSize) == 0;
}

void TZipAesCipher::Crypt(char *data, qint64 length)
{
    auto *p = reinterpret_cast<uint8_t *>(data);
    while (length > 0) {
        // FStreamAt starts at the buffer's size, so the first call fills the stream; after that a
        // new batch is made only once the previous one is used up.
        if (FStreamAt == static_cast<int>(sizeof FStream)) {
            // The next blocks' counters, enciphered together (nettle uses the processor's AES instructions).
            uint8_t counters[sizeof FStream] = {};
            for (std::size_t b = 0; b < sizeof FStream / 16; ++b)
                qToLittleEndian<quint64>(++FCounter, counters + 16 * b);
            aes256_encrypt(&FAes, sizeof FStream, FStream, counters);
            FStreamAt = 0;
        }
        const auto n =
            static_cast<std::size_t>(std::min<qint64>(length, static_cast<qint64>(sizeof FStream) - FStreamAt));
        memxor(p, FStream + FStreamAt, n);
        FStreamAt += static_cast<int>(n);
        p += n;
        length -= static_cast<qint64>(n);
    }
}

void TZipAesCipher::Encrypt(char *data, qint64 length)
{
    Crypt(data, length);
    // The MAC covers the ciphertext, so it is updated after enciphering here and before
    // deciphering in Decrypt.
    hmac_sha1_update(&FMac, static_cast<std::size_t>(length), reinterpret_cast<const uint8_t *>(data));
}

void TZipAesCipher::Decrypt(char *data, qint64 length)
{
    hmac_sha1_update(&FMac, static_cast<std::size_t>(length), reinterpret_cast<const uint8_t *>(data));
    Crypt(data, length);
}

QByteArray TZipAesCipher::AuthCode()
{
    QByteArray code(AuthSize, Qt::Uninitialized);
    hmac_sha1_digest(&FMac, AuthSize, reinterpret_cast<uint8_t *>(code.data()));
    return code;
}

QByteArray TZipAesCipher::ExtraField(quint16 method)
{
    QByteArray extra(ExtraSize, Qt::Uninitialized);
    auto *p = reinterpret_cast<uchar *>(extra.data());
    qToLittleEndian<quint16>(ExtraId, p);
    // Data size 7: the vendor version, the two-letter vendor id, the strength byte and the real
    // method, so 4 + 7 = ExtraSize.
    qToLittleEndian<quint16>(7, p + 2);
    qToLittleEndian<quint16>(2, p + 4); // AE-2: the checksum field stays 0, the authentication code stands for it
    p[6] = 'A';
    p[7] = 'E';
    p[8] = Strength256;
    qToLittleEndian<quint16>(method, p + 9);
    return extra;
}

std::optional<quint16> TZipAesCipher::RealMethod(const char *extra, qint64 length)
{
    const auto *p = reinterpret_cast<const uchar *>(extra);
    // Walks the fields as id and size pairs; a field whose size runs past length ends the walk,
    // and the first AES field found decides the result.
    for (qint64 at = 0; at + 4 <= length;) {
        const quint16 id = qFromLittleEndian<quint16>(p + at);
        const quint16 size = qFromLittleEndian<quint16>(p + at + 2);
        if (at + 4 + size > length)
            break;
        if (id == ExtraId) {
            if (size < 7 || p[at + 6] != 'A' || p[at + 7] != 'E' || p[at + 8] != Strength256)
                return std::nullopt;
            return qFromLittleEndian<quint16>(p + at + 9);
        }
        at += 4 + size;
    }
    return std::nullopt;
}
