/*
 * Turns passwords into stored text and back: a password is encoded as Windows-1252 bytes, run once
 * through CAST-128 in 8-bit cipher feedback and written as Base64, and Encipher repeats that pass
 * as often as asked. Each EncryptBytes or DecryptBytes call builds a fresh TPass, so every call
 * starts from the same key and the same initial vector, and nothing is carried from one call to
 * the next. Decipher must be given the pass count Encipher used, since each pass removes exactly
 * one layer.
 */
#include "settings/TPasswordCipher.h"

#include "platform/EQuarvoError.h"
#include "platform/Windows1252.h"

#include <nettle/cast128.h>
#include <nettle/cfb.h>
#include <nettle/sha1.h>

#include <array>
#include <cstring>

namespace {

// Only its characters before the terminating zero feed the key digest, hence the sizeof minus one
// in TPass.
constexpr char Passphrase[] = "qpwlrmzxtkvb37";

// Adapter with the block-function signature that nettle's CFB functions expect; ctx is the
// cast128_ctx handed to cfb8_encrypt or cfb8_decrypt.
void EncryptBlocks(const void *ctx, size_t length, uint8_t *dst, const uint8_t *src)
{
    cast128_encrypt(static_cast<const cast128_ctx *>(ctx), length, dst, src);
}

// Key schedule and initial vector of one pass; wiped with FF bytes when the pass ends.
class TPass
{
public:
    // The key is taken from the SHA-1 digest of the passphrase, and the initial vector is the
    // encryption of a block of FF bytes under that key, so both are the same for every pass.
    TPass()
    {
        std::array<uint8_t, SHA1_DIGEST_SIZE> digest{};
        sha1_ctx sha;
        sha1_init(&sha);
        sha1_update(&sha, sizeof(Passphrase) - 1, reinterpret_cast<const uint8_t *>(Passphrase));
        sha1_digest(&sha, digest.size(), digest.data());
        cast128_set_key(&FCtx, digest.data());
        // The digest is overwritten as soon as the key schedule holds it.
        digest.fill(0xFF);
        FIv.fill(0xFF);
        cast128_encrypt(&FCtx, FIv.size(), FIv.data(), FIv.data());
    }
    ~TPass()
    {
        std::memset(&FCtx, 0xFF, sizeof FCtx);
        FIv.fill(0xFF);
    }
    TPass(const TPass &) = delete;
    TPass &operator=(const TPass &) = delete;

    // The output has the input's length because 8-bit feedback works byte by byte and needs no
    // padding; an empty input gives an empty output. cfb8 advances FIv, so a second Run on the
    // same object would not start from the initial vector, which is why each call creates its own
    // TPass.
    QByteArray Run(const QByteArray &input, bool encrypt)
    {
        QByteArray output(input.size(), Qt::Uninitialized);
        auto *dst = reinterpret_cast<uint8_t *>(output.data());
        const auto *src = reinterpret_cast<const uint8_t *>(input.constData());
        const auto size = static_cast<size_t>(input.size());
        // Both directions run the block cipher forwards, as cipher feedback does.
        if (encrypt)
            cfb8_encrypt(&FCtx, EncryptBlocks, CAST128_BLOCK_SIZE, FIv.data(), size, dst, src);
        else
            cfb8_decrypt(&FCtx, EncryptBlocks, CAST128_BLOCK_SIZE, FIv.data(), size, dst, src);
        return output;
    }

private:
    cast128_ctx FCtx{};
    std::array<uint8_t, CAST128_BLOCK_SIZE> FIv{};
};

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return u - u'A';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 26;
    if (u >= u'0' && u <= u'9')
        return u - u'0' + 52;
    if (u == u'+')
        return 62;
    return 63;
}

} // namespace

QByteArray TPasswordCipher::EncryptBytes(const QByteArray &plain)
{
    TPass pass;
    return pass.Run(plain, true);
}

QByteArray TPasswordCipher::DecryptBytes(const QByteArray &cipher)
{
    TPass pass;
    return pass.Run(cipher, false);
}

QString TPasswordCipher::Base64Encode(const QByteArray &bytes)
{
    QString text;
    // Four characters per started group of three bytes, e.g. 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        // With one byte left the group yields two characters and "=="; with two left, three
        // characters and "=".
        const qsizetype left = bytes.size() - i;
        const unsigned v =
            (unsigned{b[i]} << 16) | (left > 1 ? unsigned{b[i + 1]} << 8 : 0u) | (left > 2 ? unsigned{b[i + 2]} : 0u);
        text += QLatin1Char(Alphabet[(v >> 18) & 63]);
        text += QLatin1Char(Alphabet[(v >> 12) & 63]);
        text += left > 1 ? QLatin1Char(Alphabet[(v >> 6) & 63]) : QLatin1Char('=');
        text += left > 2 ? QLatin1Char(Alphabet[v & 63]) : QLatin1Char('=');
    }
    return text;
}

QByteArray TPasswordCipher::Base64Decode(const QString &text)
{
    // Checked first, so the quartet loop below can always read four characters.
    if (text.size() % 4 != 0)
        throw EQuarvoError(QStringLiteral("Base64: Incorrect string format"));
    QByteArray bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (qsizetype i = 0; i < text.size(); i += 4) {
        // "=" and any other character outside the alphabet read as 63; the bits they add are
        // dropped by the byte count below.
        const unsigned v = (unsigned(SextetOf(text[i])) << 18) | (unsigned(SextetOf(text[i + 1])) << 12) |
                           (unsigned(SextetOf(text[i + 2])) << 6) | unsigned(SextetOf(text[i + 3]));
        int count = 3;
        // Only the last quartet's padding shortens the output, e.g. "QQ==" gives v = 0x410FFF and,
        // with count 1, the single byte 0x41.
        if (i + 4 == text.size()) {
            if (text[i + 2] == u'=')
                count = 1;
            else if (text[i + 3] == u'=')
                count = 2;
        }
        bytes += static_cast<char>((v >> 16) & 0xFF);
        if (count > 1)
            bytes += static_cast<char>((v >> 8) & 0xFF);
        if (count > 2)
            bytes += static_cast<char>(v & 0xFF);
    }
    return bytes;
}

QString TPasswordCipher::EncryptText(const QString &text)
{
    return Base64Encode(EncryptBytes(Windows1252::Encode(text)));
}

QString TPasswordCipher::DecryptText(const QString &text)
{
    return Windows1252::Decode(DecryptBytes(Base64Decode(text)));
}

QString TPasswordCipher::Encipher(const QString &text, int passes)
{
    // A negative result means every character can be encoded; a surrogate pair is quoted with both
    // code units so the message shows the whole character.
    const qsizetype bad = Windows1252::FirstUnencodable(text);
    if (bad >= 0)
        throw EQuarvoError(QStringLiteral("Das Kennwort enthält das Zeichen \"%1\", das nicht gespeichert werden "
                                          "kann. Erlaubt sind nur Zeichen des Zeichensatzes Windows-1252 (zum "
                                          "Beispiel Buchstaben, Ziffern, Umlaute und ß).")
                               .arg(text.mid(bad, text[bad].isHighSurrogate() ? 2 : 1)));
    QString result = text;
    // Each pass enciphers the Base64 text of the previous one, so the text grows by about a third
    // per pass.
    for (int i = 0; i < passes && !result.isEmpty(); ++i)
        result = EncryptText(result);
    return result;
}

QString TPasswordCipher::Decipher(const QString &text, int passes)
{
    QString result = text;
    // The empty check lets a stored empty password come back empty whatever the pass count.
    for (int i = 0; i < passes && !result.isEmpty(); ++i)
        result = DecryptText(result);
    return result;
}
