/*
 * Converts between TDateTime day counts and Qt's date and time types, formats them and parses RFC
 * 3339 stamps. Values are first rounded to whole milliseconds, so the date part, the time of day
 * and the weekday all agree on the same instant. Qt dates are reached by adding the whole days to
 * the epoch date.
 */
#include "platform/TDateTime.h"

#include "platform/EQuarvoError.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace DateTime {

namespace {

// Constant-initialised, so conversions work even from other files' static initialisers.
constexpr QDate Epoch = QDate::fromJulianDay(2'415'019); // 30 December 1899

// Rounds to whole milliseconds so that 12:00 stored as 0.5 never turns into 11:59:59.999.
qint64 ToMSecs(TDateTime value)
{
    return std::llround(value * MSecsPerDay);
}

} // namespace

TDateTime EncodeDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        throw EQuarvoError(QStringLiteral("Ungültiges Datum"));
    return FromQDate(date);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        throw EQuarvoError(QStringLiteral("Ungültige Zeit"));
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / MSecsPerDay;
}

TDateTime Encode(int year, int month, int day, int hour, int minute, int second)
{
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second);
}

TDateTime DateOf(TDateTime value)
{
    // Flooring the rounded milliseconds keeps a value just below midnight from splitting:
    // 0.999999999 rounds to 86,400,000 ms and so to day 1, and negative values floor to the
    // earlier day.
    return std::floor(ToMSecs(value) / MSecsPerDay);
}

TDateTime TimeOf(TDateTime value)
{
    const qint64 ms = ToMSecs(value);
    const qint64 day = static_cast<qint64>(MSecsPerDay);
    // The double modulo keeps the remainder non-negative before the epoch: -0.25 gives -21,600,000
    // ms and the fraction 0.75, which is 18:00 of the day before.
    return static_cast<double>(((ms % day) + day) % day) / MSecsPerDay;
}

int DayOfWeek(TDateTime value)
{
    // 30 December 1899 was a Saturday.
    const qint64 days = static_cast<qint64>(DateOf(value));
    // Day 0 is a Saturday and gives 6; day 1 gives 0 (Sunday) and day -1 gives 5.
    return static_cast<int>((((days + 6) % 7) + 7) % 7);
}

QDate ToQDate(TDateTime value)
{
    return Epoch.addDays(static_cast<qint64>(DateOf(value)));
}

TDateTime FromQDate(QDate date)
{
    return static_cast<double>(Epoch.daysTo(date));
}

QDateTime ToQDateTime(TDateTime value)
{
    const qint64 ms = ToMSecs(TimeOf(value));
    return QDateTime(ToQDate(value), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), Qt::LocalTime);
}

TDateTime FromQDateTime(const QDateTime &value)
{
    const QDateTime local = value.toLocalTime();
    return FromQDate(local.date()) + local.time().msecsSinceStartOfDay() / MSecsPerDay;
}

QString FormatDate(TDateTime value)
{
    return ToQDate(value).toString(QStringLiteral("dd.MM.yyyy"));
}

QString FormatTime(TDateTime value, bool withSeconds)
{
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ToMSecs(TimeOf(value))));
    return time.toString(withSeconds ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm"));
}

QString FormatTimestamp(TDateTime value)
{
    return FormatDate(value) + u' ' + FormatTime(value, true);
}

std::optional<TDateTime> FromRfc3339(QStringView text)
{
    static const QRegularExpression stamp(
        // [0-9], not \d: Qt's \d also takes other scripts' digits, which no listing uses.
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})[Tt ]([0-9]{2}):([0-9]{2}):([0-9]{2})(?:[.,]([0-9]+))?"
                       "(?:([Zz])|([+-])([0-9]{2}):([0-9]{2}))$"));
    const QRegularExpressionMatch m = stamp.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto number = [&m](int group) { return m.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // A leap second (":60") is not a time Qt knows; it stands for the last moment of its minute.
    const int second = std::min(number(6), 59);
    // The fraction is padded or cut to three digits, giving milliseconds: ".5" becomes 500 and
    // ".123456789" becomes 123.
    const QString fraction = m.captured(7).leftJustified(3, u'0').left(3);
    const QTime time(number(4), number(5), second, fraction.toInt());
    const int offsetHours = number(10);
    const int offsetMinutes = number(11);
    // The raw second is checked again because it was clamped above; offset groups that did not
    // match read as 0.
    if (!date.isValid() || !time.isValid() || number(6) > 60 || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    int offset = 0;
    // Group 8 is the Z form, which keeps offset 0; otherwise "+01:30" gives 5,400 seconds.
    if (m.capturedLength(8) == 0)
        offset = (m.capturedView(9) == u"-" ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
    // The stamp becomes a fixed-offset QDateTime, and FromQDateTime moves that instant into local
    // time.
    return FromQDateTime(QDateTime(date, time, QTimeZone(offset)));
}

} // namespace DateTime
