/*
 * Converts a TInterval to and from a fixed little-endian byte layout, each field at a fixed offset
 * with the width of its type, and supplies the default interval and the template for a new one.
 */
#include "settings/TInterval.h"

#include <QtEndian>
#include <cstring>

namespace {

// Writes sizeof(T) bytes at Offset in little-endian order, with no alignment needed; the offsets
// in ToBytes assume the width of each field's type.
template <typename T> void Put(char *bytes, int offset, T value)
{
    qToLittleEndian(value, bytes + offset);
}

template <typename T> T Get(const char *bytes, int offset)
{
    return qFromLittleEndian<T>(bytes + offset);
}

} // namespace

QByteArray TInterval::ToBytes() const
{
    // The buffer starts zeroed, so any bytes up to Size that no field covers stay zero.
    QByteArray bytes(Size, '\0');
    char *b = bytes.data();
    Put(b, 0, Time);
    Put(b, 8, IntervalType);
    Put(b, 9, DailyDays);
    Put(b, 10, WeekCount);
    Put(b, 14, WeeklyDay);
    Put(b, 15, Reserved);
    Put(b, 16, MonthlyOrdinal);
    Put(b, 20, MonthlyDay);
    Put(b, 21, Months);
    Put(b, 23, HourlyDays);
    Put(b, 24, EndTime);
    Put(b, 32, Step);
    return bytes;
}

TInterval TInterval::FromBytes(const QByteArray &bytes, const TInterval &base)
{
    // Starting from Base's bytes makes a short input keep Base's later fields: a 24-byte input
    // sets Time through HourlyDays and takes EndTime and Step from Base. Input beyond Size is
    // ignored, and an empty input yields Base's values.
    QByteArray merged = base.ToBytes();
    std::memcpy(merged.data(), bytes.constData(), static_cast<size_t>(std::min<qsizetype>(bytes.size(), Size)));
    const char *b = merged.constData();
    TInterval result;
    result.Time = Get<double>(b, 0);
    result.IntervalType = Get<std::uint8_t>(b, 8);
    result.DailyDays = Get<std::uint8_t>(b, 9);
    result.WeekCount = Get<std::int32_t>(b, 10);
    result.WeeklyDay = Get<std::uint8_t>(b, 14);
    result.Reserved = Get<std::uint8_t>(b, 15);
    result.MonthlyOrdinal = Get<std::int32_t>(b, 16);
    result.MonthlyDay = Get<std::uint8_t>(b, 20);
    result.Months = Get<std::uint16_t>(b, 21);
    result.HourlyDays = Get<std::uint8_t>(b, 23);
    result.EndTime = Get<double>(b, 24);
    result.Step = Get<double>(b, 32);
    return result;
}

TInterval DefaultInterval()
{
    return TInterval{};
}

TInterval NewIntervalTemplate()
{
    TInterval interval;
    interval.Time = 0.5;
    interval.IntervalType = itDaily;
    // DailyDays holds only bit 3, that is 8.
    interval.DailyDays = 1u << 3;
    return interval;
}
