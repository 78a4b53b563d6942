/*
 * Checks that NumberFormat groups with dots and uses a decimal comma, and that Windows1252 decodes
 * and re-encodes all 256 bytes unchanged.
 */
#include "platform/NumberFormat.h"
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

TEST(NumberFormat, UsesTheUsersSeparators)
{
    EXPECT_EQ(NumberFormat::Number(1234567.891, 2).toStdString(), "1.234.567,89");
    EXPECT_EQ(NumberFormat::Number(0, 0).toStdString(), "0");
}

TEST(Windows1252, EveryByteSurvivesADecodeAndAnEncode)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString text = Windows1252::Decode(all);
    EXPECT_EQ(text.mid(0x80, 1), QStringLiteral("€"));
    EXPECT_EQ(text.mid(0xE4, 1), QStringLiteral("ä"));
    // FirstUnencodable gives -1 when every character fits, and otherwise the index of the first
    // that does not, which is 1 for the omega in aΩb.
    EXPECT_EQ(Windows1252::FirstUnencodable(text), -1);
    EXPECT_EQ(Windows1252::Encode(text), all);
    EXPECT_EQ(Windows1252::FirstUnencodable(QStringLiteral("aΩb")), 1);
}
