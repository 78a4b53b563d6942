#include "engine/zip/TZipCrypto.h"

#include <QRandomGenerator>

#include <algorithm>
#include <utility>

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

// Streams deciphered at once: beyond four the processor gains little and the keys no longer stay in registers.
constexpr std::size_t SideBySide = 4;

// One byte of one stream.
inline void DecryptByte(TKeys &keys, quint8 *data)
{
    const quint8 plain = *data ^ keys.Byte();
    *data = plain;
    keys.Update(plain);
}

// The streams' keys are spelled out one by one (not looped over), so that they stay in registers.
template <std::size_t... S>
void DecryptSideBySide(TKeys *keys, quint8 *const *data, qint64 length, std::index_sequence<S...>)
{
    std::array<TKeys, sizeof...(S)> k{keys[S]...};
    std::array<quint8 *, sizeof...(S)> p{data[S]...};
    for (qint64 i = 0; i < length; ++i)
        (DecryptByte(std::get<S>(k), std::get<S>(p) + i), ...);
    ((keys[S] = std::get<S>(k)), ...);
}

// Deciphers the same number of bytes of the first N parts side by side.
template <std::size_t N>
void DecryptFirst(std::vector<TZipCrypto::TPart> &parts, std::array<TKeys, SideBySide> &keys, qint64 length)
{
    std::array<quint8 *, N> data;
    for (std::size_t s = 0; s < N; ++s)
        data[s] = reinterpret_cast<quint8 *>(parts[s].Data);
    DecryptSideBySide(keys.data(), data.data(), length, std::make_index_sequence<N>());
    for (std::size_t s = 0; s < N; ++s) {
        parts[s].Data += length;
        parts[s].Length -= length;
    }
}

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

void TZipCrypto::DecryptTogether(std::vector<TPart> parts)
{
    const auto empty = [](const TPart &part) { return part.Length <= 0; };
    parts.erase(std::remove_if(parts.begin(), parts.end(), empty), parts.end());
    // The longest first, the shorter ones filling in as others end: the streams then end at about the same time,
    // and little is left to run alone at the end.
    std::stable_sort(parts.begin(), parts.end(), [](const TPart &a, const TPart &b) { return a.Length > b.Length; });
    while (!parts.empty()) {
        // The first few parts run together up to the end of the shortest; then the next part takes its place.
        const std::size_t n = std::min(parts.size(), SideBySide);
        std::array<TKeys, SideBySide> keys{};
        qint64 length = parts[0].Length;
        for (std::size_t s = 0; s < n; ++s) {
            const std::array<quint32, 3> &k = parts[s].Crypto->FKeys;
            keys[s] = {k[0], k[1], k[2]};
            length = std::min(length, parts[s].Length);
        }
        switch (n) {
        case 1:
            DecryptFirst<1>(parts, keys, length);
            break;
        case 2:
            DecryptFirst<2>(parts, keys, length);
            break;
        case 3:
            DecryptFirst<3>(parts, keys, length);
            break;
        default:
            DecryptFirst<4>(parts, keys, length);
        }
        for (std::size_t s = 0; s < n; ++s)
            parts[s].Crypto->FKeys = {keys[s].K0, keys[s].K1, keys[s].K2};
        parts.erase(std::remove_if(parts.begin(), parts.end(), empty), parts.end());
    }
}
