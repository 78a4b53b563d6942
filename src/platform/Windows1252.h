#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The single-byte code page of the settings file, the log files and the bytes of stored passwords.
// The five bytes that Windows-1252 leaves undefined map to the C1 control characters of the same value,
// so every byte survives a decode and an encode unchanged.
namespace Windows1252 {

QString Decode(QByteArrayView bytes);

// The first character of Text that has no Windows-1252 byte, or -1 when every character has one.
qsizetype FirstUnencodable(QStringView text);

// Encodes Text; a character without a Windows-1252 byte becomes "?". Check with FirstUnencodable first
// wherever such a loss must not happen.
QByteArray Encode(QStringView text);

} // namespace Windows1252
