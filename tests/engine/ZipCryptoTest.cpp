#include "engine/zip/TZipCrypto.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <vector>

namespace {

QByteArray Password(std::size_t i)
{
    return QByteArray("Kennwort ").append(QByteArray::number(static_cast<int>(i % 3)));
}

QByteArray Bytes(int length, int seed)
{
    QByteArray bytes(length, Qt::Uninitialized);
    quint32 x = static_cast<quint32>(seed) * 2654435761u + 1;
    for (char &c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    return bytes;
}

// Entries deciphered side by side come out as each one deciphered alone, whatever their lengths and number, and each
// key stream goes on from where it stopped.
TEST(ZipCrypto, EntriesDecipheredTogetherMatchEachDecipheredAlone)
{
    const std::vector<int> lengths = {0, 1, 12, 5000, 37, 70000, 3, 4096, 65536, 2};
    std::vector<QByteArray> plain;
    std::vector<QByteArray> cipher;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        plain.push_back(Bytes(lengths[i], static_cast<int>(i)));
        TZipCrypto crypto(Password(i));
        cipher.push_back(crypto.Header(0x12345678u).append(plain.back()).append(plain.back()));
        crypto.Encrypt(cipher.back().data() + TZipCrypto::HeaderSize, 2 * plain.back().size());
    }
    for (const std::size_t count : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(4), lengths.size()}) {
        SCOPED_TRACE(count);
        std::vector<QByteArray> work(cipher.begin(), cipher.begin() + static_cast<std::ptrdiff_t>(count));
        std::vector<TZipCrypto> keys;
        keys.reserve(count);
        std::vector<TZipCrypto::TPart> parts;
        for (std::size_t i = 0; i < count; ++i) {
            keys.emplace_back(Password(i));
            // The header and the first copy together; the second copy goes on from the same key streams.
            parts.push_back({&keys[i], work[i].data(), TZipCrypto::HeaderSize + plain[i].size()});
        }
        TZipCrypto::DecryptTogether(parts);
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(TZipCrypto::HeaderFits(work[i].constData(), 0x12345678u, 0));
            EXPECT_EQ(work[i].mid(TZipCrypto::HeaderSize, plain[i].size()), plain[i]);
            keys[i].Decrypt(work[i].data() + TZipCrypto::HeaderSize + plain[i].size(), plain[i].size());
            EXPECT_EQ(work[i].mid(TZipCrypto::HeaderSize + plain[i].size()), plain[i]);
        }
    }
}

} // namespace
