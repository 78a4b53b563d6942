#pragma once

#include <QtGlobal>

// ZIP records are little-endian whatever the machine; these read and write their fields in place.
namespace ZipBytes {

inline quint16 U16(const char *p)
{
    return static_cast<quint16>(static_cast<quint8>(p[0]) | (static_cast<quint8>(p[1]) << 8));
}

inline quint32 U32(const char *p)
{
    return static_cast<quint32>(U16(p)) | (static_cast<quint32>(U16(p + 2)) << 16);
}

inline quint64 U64(const char *p)
{
    return static_cast<quint64>(U32(p)) | (static_cast<quint64>(U32(p + 4)) << 32);
}

inline void Put16(char *p, quint16 v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}

inline void Put32(char *p, quint32 v)
{
    Put16(p, static_cast<quint16>(v & 0xFFFF));
    Put16(p + 2, static_cast<quint16>(v >> 16));
}

} // namespace ZipBytes
