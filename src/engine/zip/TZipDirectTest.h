#pragma once

#include "engine/zip/TZipDirectory.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

class TZipAesKeyStore;
struct libdeflate_decompressor;

// Checks the entries of an archive that needs nothing but Deflate or storing and traditional or AES-256 encryption,
// straight from the file: their bytes are read, deciphered, inflated and summed here, without an archive handle per
// thread.
class TZipDirectTest
{
public:
    struct TResult
    {
        int Code = 0; // 0, or the error code of the zip component
        bool WrongPassword = false;
        QString Detail;
    };

    // What the check of an entry's bytes needs to know about it.
    struct TFacts
    {
        quint16 Method = 0; // 0 stored, 8 Deflate (for an AES entry, the method its extra field names)
        bool Encrypted = false;
        bool Aes = false; // encrypted with AES-256 rather than the traditional way
        quint64 Size = 0;
        quint32 Crc = 0;
        quint16 DosTime = 0;
    };
    // Checks an entry's stored bytes held whole in memory (deciphering them in place): the password's check byte,
    // the Deflate stream, size and checksum. plain receives the inflated bytes; checked counts them.
    static TResult CheckStored(QByteArray &stored, const TFacts &entry, const QByteArray &password,
                               libdeflate_decompressor *inflater, QByteArray &plain, std::atomic<qint64> &checked,
                               const TZipAesKeyStore *aesKeys = nullptr);

    // Whether an entry is checked whole in memory: a small one always, a larger one when it takes bigSlot (then big
    // is set, and the caller frees its buffers and bigSlot once done). Anything larger streams.
    static bool HoldsInMemory(quint64 size, quint64 stored, std::atomic<bool> &bigSlot, bool &big);

    // Whether an entry's bytes can be deciphered ahead of its check, with others (see DecipherAhead).
    static bool DeciphersAhead(const TZipDirectory::TRecord &record);
    // Stored bytes that the entries deciphered ahead at once may take together.
    static constexpr qint64 AheadBudget = 32 * 1024 * 1024;

    // Whether every entry of directory can be checked this way.
    static bool Suits(const TZipDirectory &directory);
    // What a directory record tells about its entry's bytes.
    static TFacts FactsOf(const TZipDirectory::TRecord &record);

    // fd: the archive, open for reading. bigSlot: taken while a large entry is held in memory (one at a time).
    // checked: bytes of the entry checked so far; stop: give up.
    TZipDirectTest(int fd, QByteArray password, std::atomic<bool> &bigSlot);
    ~TZipDirectTest();
    TZipDirectTest(const TZipDirectTest &) = delete;
    TZipDirectTest &operator=(const TZipDirectTest &) = delete;

    // Checks one entry: reads its bytes from the file (unless they were deciphered ahead), deciphers, inflates and
    // sums them.
    TResult Check(const TZipDirectory::TRecord &record, std::atomic<qint64> &checked, const std::atomic<bool> &stop);

    // Reads the bytes of several small encrypted entries (DeciphersAhead) and deciphers them side by side, ahead of
    // their Check, which then finds them ready. Each entry's key stream is a strict chain from byte to byte; a few
    // at once keep the processor busy. The records must stay in place until their Check.
    void DecipherAhead(const std::vector<const TZipDirectory::TRecord *> &records);

    // Where restore takes the entry's bytes as they are checked (in order, before the checksum is known);
    // false stops the check with a write error. Unset, the bytes only are checked.
    std::function<bool(const char *data, qint64 length)> OnPlain;
    // Keys of AES entries known from writing the archive; none by default.
    const TZipAesKeyStore *AesKeys = nullptr;

private:
    // An entry's bytes deciphered ahead, or why they could not be read.
    struct TAhead
    {
        const TZipDirectory::TRecord *Record = nullptr;
        QString ReadError;
        QByteArray Bytes; // the encryption header and the entry's bytes, deciphered
    };

    static TResult CheckDeciphered(const char *data, std::size_t length, const TFacts &entry,
                                   libdeflate_decompressor *inflater, QByteArray &plain, std::atomic<qint64> &checked);
    TResult CheckAhead(const TZipDirectory::TRecord &record, TAhead &ahead, std::atomic<qint64> &checked);
    bool Read(char *data, qint64 length, qint64 offset);
    TResult CheckWhole(const TFacts &entry, qint64 at, qint64 stored, std::atomic<qint64> &checked);
    TResult CheckStreaming(const TFacts &entry, qint64 at, qint64 stored, std::atomic<qint64> &checked,
                           const std::atomic<bool> &stop);

    int FFd;
    QByteArray FPassword;
    std::atomic<bool> &FBigSlot;
    libdeflate_decompressor *FInflater;
    // Grown without being cleared first: each entry overwrites what it uses.
    QByteArray FPacked;
    QByteArray FPlain;
    std::vector<TAhead> FAhead;
};
