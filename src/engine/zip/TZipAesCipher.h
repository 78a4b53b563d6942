#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <nettle/aes.h>
#include <nettle/hmac.h>

#include <optional>

class TZipAesKeyStore;

// WinZip's AES-256 encryption of one entry (the AE-2 format): a random salt and a two-byte password verifier before
// the data, the data in AES-256-CTR with a little-endian counter that starts at 1, and the first ten bytes of an
// HMAC-SHA1 of the encrypted data after them. The keys come from the password and the salt by PBKDF2-HMAC-SHA1 with
// 1000 rounds, so every entry has keys of its own.
class TZipAesCipher
{
public:
    static constexpr int SaltSize = 16;
    static constexpr int VerifierSize = 2;
    static constexpr int HeaderSize = SaltSize + VerifierSize;
    static constexpr int AuthSize = 10;
    static constexpr int Overhead = HeaderSize + AuthSize;
    static constexpr quint16 Method = 99;        // the compression method an AES entry names
    static constexpr quint16 ExtraId = 0x9901;   // its extra field, which holds the real method
    static constexpr quint16 VersionNeeded = 51; // what readers must understand
    static constexpr int ExtraSize = 4 + 7;      // the extra field with its header

    // For writing: a fresh random salt; the derived keys are kept in keep when given.
    explicit TZipAesCipher(const QByteArray &password, TZipAesKeyStore *keep = nullptr);
    // For reading: the salt as stored before the entry's data; keys found in known are taken instead of derived.
    TZipAesCipher(const QByteArray &password, const char *salt, const TZipAesKeyStore *known = nullptr);
    ~TZipAesCipher();
    TZipAesCipher(const TZipAesCipher &) = delete;
    TZipAesCipher &operator=(const TZipAesCipher &) = delete;

    // Salt and verifier, as they go before the data.
    QByteArray Header() const;
    // Whether a stored verifier fits this password (a wrong one slips through once in 65536).
    bool VerifierFits(const char *verifier) const;
    // Either call may be repeated on consecutive pieces of any length.
    void Encrypt(char *data, qint64 length);
    void Decrypt(char *data, qint64 length);
    // The authentication code of everything encrypted or deciphered so far; call once, at the end.
    QByteArray AuthCode();

    // The extra field of an AES-256 entry whose data are compressed with method (0 or 8).
    static QByteArray ExtraField(quint16 method);
    // The real compression method named in an entry's extra fields, when they hold an AES-256 field; empty when they
    // hold none, or one of another key length.
    static std::optional<quint16> RealMethod(const char *extra, qint64 length);
    // PBKDF2-HMAC-SHA1 (exposed for its check against a reference).
    static void DeriveKey(const QByteArray &password, const char *salt, int saltLength, int rounds, char *out,
                          int length);

private:
    void Derive(const QByteArray &password, TZipAesKeyStore *keep, const TZipAesKeyStore *known);
    void Crypt(char *data, qint64 length);

    char FSalt[SaltSize];
    char FVerifier[VerifierSize];
    aes256_ctx FAes;
    hmac_sha1_ctx FMac;
    quint64 FCounter = 0;
    unsigned char FStream[16 * 64]; // key stream not yet used
    int FStreamAt = sizeof(FStream);
};
