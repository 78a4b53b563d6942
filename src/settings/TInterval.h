#pragma once

#include "platform/TDateTime.h"

#include <QByteArray>
#include <cstdint>

enum TIntervalType : std::uint8_t { itDaily = 0, itWeekly = 1, itMonthly = 2, itHourly = 3, itNone = 4 };

// The 40-byte schedule record of a set. Its little-endian byte layout is also its stored form,
// so every field, width and the reserved byte survive a read and a write unchanged.
struct TInterval
{
    static constexpr int Size = 40;

    double Time = 0.0;                  // offset 0: time of day (start of the window for itHourly)
    std::uint8_t IntervalType = itNone; // offset 8: TIntervalType, kept raw so unknown kinds survive
    std::uint8_t DailyDays = 0;         // offset 9: bit d = weekday d (0 = Sunday)
    std::int32_t WeekCount = 0;         // offset 10
    std::uint8_t WeeklyDay = 0;         // offset 14
    std::uint8_t Reserved = 0;          // offset 15: preserved as read
    std::int32_t MonthlyOrdinal = 0;    // offset 16
    std::uint8_t MonthlyDay = 0;        // offset 20
    std::uint16_t Months = 0;           // offset 21: bit m = month m (0 = January)
    std::uint8_t HourlyDays = 0;        // offset 23
    double EndTime = 0.0;               // offset 24
    double Step = 0.0;                  // offset 32: duration in days

    // The 40 bytes of the stored form.
    QByteArray ToBytes() const;
    // Overlays Bytes on Base: a shorter block replaces only the leading bytes, extra bytes are ignored.
    static TInterval FromBytes(const QByteArray &bytes, const TInterval &base);

    friend bool operator==(const TInterval &, const TInterval &) = default;
};

// itNone, every other byte 0.
TInterval DefaultInterval();
// 12:00, itDaily, Wednesday only.
TInterval NewIntervalTemplate();
