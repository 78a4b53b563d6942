#pragma once

#include <QByteArray>
#include <QString>

// Keeps stored passwords unreadable at a glance: CAST-128 in 8-bit cipher feedback under a key derived from
// a passphrase built into the program, written as Base64. The passphrase is a constant, so this conceals;
// it does not protect against anyone who has the program.
class TPasswordCipher
{
public:
    // How many passes each stored password gets.
    static constexpr int PasswordPasses = 2;
    static constexpr int FTPPasswordPasses = 3;
    static constexpr int FTPFWPasswordPasses = 5;

    // One encipher pass over the Windows-1252 bytes of Text, as Base64.
    static QString EncryptText(const QString &text);
    // One decipher pass; throws "Base64: Incorrect string format" when the length is not a multiple of 4.
    static QString DecryptText(const QString &text);

    // Passes applied one after the other; the empty text stays empty. Enciphering refuses a text with a
    // character outside Windows-1252 before anything is done.
    static QString Encipher(const QString &text, int passes);
    static QString Decipher(const QString &text, int passes);

    static QByteArray EncryptBytes(const QByteArray &plain);
    static QByteArray DecryptBytes(const QByteArray &cipher);

    // Standard alphabet with "=" padding. Decoding keeps the lenient reading of stored values: any
    // character outside the alphabet counts as "/", and the last quartet's "=" decide the byte count.
    static QString Base64Encode(const QByteArray &bytes);
    static QByteArray Base64Decode(const QString &text);
};
