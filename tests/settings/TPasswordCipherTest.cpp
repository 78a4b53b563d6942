/*
 * Checks TPasswordCipher against stored vectors computed outside the program and checks that every
 * Windows-1252 character survives a round trip. It also checks how the Base64 decoding treats
 * malformed input, and that text outside Windows-1252 is refused with an EQuarvoError.
 */
#include "settings/TPasswordCipher.h"
#include "platform/EQuarvoError.h"

#include <gtest/gtest.h>

// Stored values computed independently with Python's Cryptodome (CAST-128, CFB with 8-bit segments).
TEST(PasswordCipher, MatchesIndependentVectors)
{
    struct Case
    {
        QString Plain;
        QString OnePass, Password, FTPPassword, FTPFWPassword;
    };
    // Each row holds one plain text in four stored forms. EncryptText gives one byte per
    // character, as CFB with 8-bit segments keeps the length: "Grüße ÄÖÜ€" has ten characters and
    // its first form decodes to ten bytes.
    const Case cases[] = {
        {QStringLiteral("a"), QStringLiteral("xw=="), QStringLiteral("3iYp5Q=="), QStringLiteral("lbdr9hPXAKo="),
         QStringLiteral("3+9YEhXhSMRIBNSZjuFjrA==")},
        {QStringLiteral("ab"), QStringLiteral("xwA="), QStringLiteral("3iZV8w=="), QStringLiteral("lbdos1pgsC0="),
         QStringLiteral("3+9YEhC3gpH4Dd+kDELCzA==")},
        {QStringLiteral("abc"), QStringLiteral("xwDN"), QStringLiteral("3iZQ5Q=="), QStringLiteral("lbdotMdoGe8="),
         QStringLiteral("3+9YEhC3pcQRl2FcCnfr7w==")},
        {QStringLiteral("abcd"), QStringLiteral("xwDNjA=="), QStringLiteral("3iZQ5ZfeaPQ="),
         QStringLiteral("lbdotMdjf1WwlhYf"), QStringLiteral("3+9YEhC3pcQRlztAK408GIsuGgYW5Wpe")},
        {QStringLiteral("Geheim12"), QStringLiteral("4ZKVe4nWzYg="), QStringLiteral("klfEWoAHhD+Up6kn"),
         QStringLiteral("zSXT1bKcqoz2R1yeWSSBYA=="), QStringLiteral("lZA5Qvm9axffVNAkOEAqousm68Hvqo5ZrRdK1ujo5wc=")},
        {QStringLiteral("Grüße ÄÖÜ€"), QStringLiteral("4YXrNd0tHKnxAQ=="), QStringLiteral("klibte1m0sDpUpxHxYoo4g=="),
         QStringLiteral("zSXOeDy19It1ZQJfHUaQKvRnokjpXshT"),
         QStringLiteral("lZA5Qv93JFMbzEH6LMogVWTHTVPGYBhl7FGgwoqVyOF2/cW0uzAozwTZ+MI=")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TPasswordCipher::EncryptText(c.Plain), c.OnePass);
        EXPECT_EQ(TPasswordCipher::Encipher(c.Plain, TPasswordCipher::PasswordPasses), c.Password);
        EXPECT_EQ(TPasswordCipher::Encipher(c.Plain, TPasswordCipher::FTPPasswordPasses), c.FTPPassword);
        EXPECT_EQ(TPasswordCipher::Encipher(c.Plain, TPasswordCipher::FTPFWPasswordPasses), c.FTPFWPassword);
        // Only the FTPFWPassword form is deciphered back, with the same constant it was enciphered
        // with.
        EXPECT_EQ(TPasswordCipher::Decipher(c.FTPFWPassword, TPasswordCipher::FTPFWPasswordPasses), c.Plain);
    }
}

TEST(PasswordCipher, EveryWindows1252CharacterSurvives)
{
    QByteArray all;
    // Byte values 1 to 255; zero is left out of the round trip.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(TPasswordCipher::DecryptBytes(TPasswordCipher::EncryptBytes(all)), all);
    // U+0081 and U+008D, which Windows-1252 leaves unassigned, must still come back unchanged.
    const QString text = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ äöüß\u0081\u008d");
    EXPECT_EQ(TPasswordCipher::Decipher(TPasswordCipher::Encipher(text, 5), 5), text);
    EXPECT_EQ(TPasswordCipher::Encipher(QString(), 5), QString());
}

TEST(PasswordCipher, Base64Quirks)
{
    // Bits past the single encoded byte are ignored, so final characters differing only there
    // decode alike.
    EXPECT_EQ(TPasswordCipher::Base64Decode(QStringLiteral("xx==")),
              TPasswordCipher::Base64Decode(QStringLiteral("xw==")));
    EXPECT_EQ(TPasswordCipher::Base64Decode(QStringLiteral("QUJD")), "ABC");
    // Characters outside the Base64 alphabet are not refused; here they decode as "/" would.
    EXPECT_EQ(TPasswordCipher::Base64Decode(QStringLiteral("*!") + QStringLiteral("//")),
              TPasswordCipher::Base64Decode(QStringLiteral("////")));
    try {
        // This is the vector for "a" with one "=" dropped; seven characters is not a whole Base64
        // group, so Decipher throws.
        TPasswordCipher::Decipher(QStringLiteral("3iYp5Q="), 2);
        FAIL();
    } catch (const EQuarvoError &e) {
        EXPECT_EQ(e.Message(), u"Base64: Incorrect string format");
    }
    // Stored as Password, it does not read as FTPPassword.
    EXPECT_NE(TPasswordCipher::Decipher(QStringLiteral("klfEWoAHhD+Up6kn"), 3), u"Geheim12");
}

TEST(PasswordCipher, RefusesCharactersOutsideWindows1252)
{
    try {
        TPasswordCipher::Encipher(QStringLiteral("Passwort✓"), 2);
        FAIL();
    } catch (const EQuarvoError &e) {
        // Only the start of the message is fixed, and it names the refused character.
        EXPECT_TRUE(e.Message().startsWith(u"Das Kennwort enthält das Zeichen \"✓\"")) << e.Message().toStdString();
    }
}
