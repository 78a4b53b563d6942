#include "engine/zip/TZipCrypto.h"

#include <QRandomGenerator>

namespace {

constexpr std::array<quint32, 256> MakeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> CrcTable = MakeCrcTable();

inline quint32 Crc32Byte(quint32 crc, quint8 b)
{
    return CrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

// The three keys, kept in registers while a buffer is run through them.
struct TKeys
{
    quint32 K0;
    quint32 K1;
    quint32 K2;

    void Update(quint8 plain)
    {
        K0 = Crc32Byte(K0, plain);
        K1 = (K1 + (K0 & 0xFF)) * 134775813u + 1;
        K2 = Crc32Byte(K2, static_cast<quint8>(K1 >> 24));
    }
    quint8 Byte() const
    {
        const quint32 t = (K2 | 2) & 0xFFFF;
        return static_cast<quint8>((t * (t ^ 1)) >> 8);
    }
};

} // namespace

TZipCrypto::TZipCrypto(const QByteArray &password)
    : FKeys{0x12345678u, 0x23456789u, 0x34567890u}
{
    TKeys keys{FKeys[0], FKeys[1], FKeys[2]};
    for (const char c : password)
        keys.Update(static_cast<quint8>(c));
    FKeys = {keys.K0, keys.K1, keys.K2};
}

QByteArray TZipCrypto::Header(quint32 crc)
{
    QByteArray header(HeaderSize, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(header.data()), 3);
    header[HeaderSize - 1] = static_cast<char>(crc >> 24);
    Encrypt(header.data(), HeaderSize);
    return header;
}

void TZipCrypto::Encrypt(char *data, qint64 length)
{
    TKeys keys{FKeys[0], FKeys[1], FKeys[2]};
    auto *p = reinterpret_cast<quint8 *>(data);
    for (qint64 i = 0; i < length; ++i) {
        const quint8 plain = p[i];
        p[i] = plain ^ keys.Byte();
        keys.Update(plain);
    }
    FKeys = {keys.K0, keys.K1, keys.K2};
}

void TZipCrypto::Decrypt(char *data, qint64 length)
{
    TKeys keys{FKeys[0], FKeys[1], FKeys[2]};
    auto *p = reinterpret_cast<quint8 *>(data);
    for (qint64 i = 0; i < length; ++i) {
        const quint8 plain = p[i] ^ keys.Byte();
        p[i] = plain;
        keys.Update(plain);
    }
    FKeys = {keys.K0, keys.K1, keys.K2};
}

bool TZipCrypto::HeaderFits(const char *header, quint32 crc, quint16 dosTime)
{
    const auto check = static_cast<quint8>(header[HeaderSize - 1]);
    return check == static_cast<quint8>(crc >> 24) || check == static_cast<quint8>(dosTime >> 8);
}
