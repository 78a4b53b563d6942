#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <vector>

// Traditional PKWARE encryption of one entry's data: the 12-byte header followed by the entry's bytes, both run
// through the same key stream. The header's last byte is the high byte of the entry's checksum, which readers use to
// recognise a wrong password; the entry must then be written without a data descriptor.
class TZipCrypto
{
public:
    static constexpr int HeaderSize = 12;

    explicit TZipCrypto(const QByteArray &password);

    // The encrypted header; call once, before Encrypt.
    QByteArray Header(quint32 crc);
    void Encrypt(char *data, qint64 length);
    void Decrypt(char *data, qint64 length);

    // Bytes of one entry and the key stream that deciphers them.
    struct TPart
    {
        TZipCrypto *Crypto = nullptr;
        char *Data = nullptr;
        qint64 Length = 0;
    };
    // Deciphers the bytes of several entries side by side, each with its own key stream, as Decrypt does one by one.
    // One key stream is a strict chain from byte to byte that leaves the processor waiting most of the time; a few
    // chains at once keep it busy, and the bytes are deciphered about three times as fast.
    static void DecryptTogether(std::vector<TPart> parts);

    // Whether a deciphered header fits the entry: its last byte is the checksum's high byte, or, for entries
    // written with a data descriptor, the high byte of the DOS time.
    static bool HeaderFits(const char *header, quint32 crc, quint16 dosTime);

private:
    std::array<quint32, 3> FKeys;
};
