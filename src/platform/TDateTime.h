#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// Days since 30 December 1899, 00:00, local time; the fraction is the time of day.
using TDateTime = double;

namespace DateTime {

constexpr double MinutesPerDay = 24.0 * 60.0;
constexpr double SecondsPerDay = 24.0 * 60.0 * 60.0;
constexpr double MSecsPerDay = SecondsPerDay * 1000.0;

// Calendar parts; Month 1..12, Day 1..31. Throws EQuarvoError for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second = 0, int msec = 0);
TDateTime Encode(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// The date part (whole days) and the time of day (fraction) of a value.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// 0 = Sunday … 6 = Saturday.
int DayOfWeek(TDateTime value);

QDate ToQDate(TDateTime value);
TDateTime FromQDate(QDate date);

// Local time, to the millisecond.
QDateTime ToQDateTime(TDateTime value);
TDateTime FromQDateTime(const QDateTime &value);

// "dd.mm.yyyy hh:nn:ss", always with "." and ":".
QString FormatTimestamp(TDateTime value);

// An RFC 3339 time stamp as storage services list them ("2026-12-13T07:28:45.123456789+01:00", "...Z"), in local
// time; digits after the millisecond are dropped. Nothing for text that is not such a stamp.
std::optional<TDateTime> FromRfc3339(QStringView text);
// "dd.mm.yyyy" and "hh:nn" / "hh:nn:ss".
QString FormatDate(TDateTime value);
QString FormatTime(TDateTime value, bool withSeconds = false);

} // namespace DateTime
