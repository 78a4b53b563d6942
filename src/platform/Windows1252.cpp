/*
 * Converts between bytes and UTF-16 one to one. Bytes 0x80 to 0x9F go through the HighControls
 * table, and every other byte is its own code point. Encoding reverses this with a search of the
 * table and writes '?' for anything not found, so input and output always have the same length.
 */
#include "platform/Windows1252.h"

#include <array>

namespace Windows1252 {

namespace {

// 0x80 to 0x9F; the undefined ones keep their own value.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int ByteOf(char16_t c)
{
    // Outside 0x80 to 0x9F, code points up to 0xFF equal their byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // A linear search of the table, where position i stands for byte 0x80 + i.
    for (int i = 0; i < 32; ++i) {
        if (HighControls[static_cast<std::size_t>(i)] == c)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

QString Decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Only bytes 0x80 to 0x9F index the table, so b - 0x80 stays within 0 to 31.
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(HighControls[b - 0x80u]) : QChar(char16_t{b});
    }
    return text;
}

qsizetype FirstUnencodable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (ByteOf(text[i].unicode()) < 0)
            return i;
    }
    return -1;
}

QByteArray Encode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = ByteOf(text[i].unicode());
        // An unencodable character still takes one byte, so the output length matches the input.
        bytes[i] = static_cast<char>(b < 0 ? '?' : b);
    }
    return bytes;
}

} // namespace Windows1252
