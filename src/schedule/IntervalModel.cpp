/*
 * Computes, describes and checks backup schedules given as TInterval, with times as TDateTime day
 * counts from 30 December 1899 whose fraction is the time of day. Values are first turned into
 * whole milliseconds and then split by floor division into a day number and a millisecond of the
 * day, so dates before the epoch still get a time of day in range. NextIntervalTime validates the
 * interval, derives R0 (the occurrence time on Ref's day) and hands over either to a
 * minute-by-minute hourly search or to a day search that adds whole days to R0. Both fail with
 * EQuarvoError past 1000 days. IntervalMatches tests a single given time.
 */
#include "schedule/IntervalModel.h"

#include "platform/EQuarvoError.h"

#include <QDate>
#include <cmath>
#include <optional>

namespace {

constexpr qint64 DayMs = 86'400'000;
constexpr qint64 MinuteMs = 60'000;
constexpr int MinutesPerDay = 1440;
// Days from 30 December 1899 to 1 January 0001 and to 1 January 10000: the range a date can take.
constexpr double FirstDay = -693'593.0;
constexpr double EndDay = 2'958'466.0;
// The horizon of every search: a result 1000 days or more after Ref fails.
constexpr double SearchDays = 1000.0;

// 30 December 1899; constant-initialised, so it is valid even while other files' statics are constructed.
constexpr QDate Epoch = QDate::fromJulianDay(2'415'019);

// Milliseconds since the epoch, rounded; values no calendar can hold count as the epoch itself.
qint64 MsOf(TDateTime value)
{
    // NaN, infinities and dates outside years 1 to 9999 all map to 0 ms, which is midnight of the
    // epoch.
    if (!std::isfinite(value) || value < FirstDay || value >= EndDay)
        return 0;
    return std::llround(value * DateTime::MSecsPerDay);
}

qint64 FloorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    // C++ division truncates toward zero, so the quotient is lowered by one when the signs differ
    // and there is a remainder. For example, FloorDiv(-1, 86400000) gives -1, so one millisecond
    // before the epoch is day -1 at ms 86399999.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

qint64 FloorMod(qint64 a, qint64 b)
{
    return a - FloorDiv(a, b) * b;
}

qint64 MsOfDay(TDateTime value)
{
    return FloorMod(MsOf(value), DayMs);
}

qint64 DayNumber(TDateTime value)
{
    return FloorDiv(MsOf(value), DayMs);
}

// 0 = Sunday; day 0 was a Saturday.
int WeekdayOfDay(qint64 day)
{
    // Day 0 is Saturday, which is 6, hence the + 6. For example, day 1 gives 0 (Sunday) and day -1
    // gives 5 (Friday).
    return static_cast<int>(FloorMod(day + 6, 7));
}

bool HasDay(std::uint8_t days, int weekday)
{
    // Bit 0 is Sunday through bit 6 for Saturday, matching WeekdayOfDay.
    return (days >> weekday) & 1u;
}

QString HourMinute(TDateTime value)
{
    // Hours and minutes only; seconds are dropped.
    const qint64 ms = MsOfDay(value);
    return QStringLiteral("%1:%2")
        .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
        .arg((ms / MinuteMs) % 60, 2, 10, QLatin1Char('0'));
}

QString NameOf(const QStringList &names, int index)
{
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

QString JoinMembers(unsigned bits, const QStringList &names)
{
    QStringList members;
    for (int i = 0; i < names.size(); ++i) {
        // Bit i selects names[i]; set bits beyond the list are ignored.
        if ((bits >> i) & 1u)
            members.append(names.at(i));
    }
    return members.join(QStringLiteral(", "));
}

[[noreturn]] void Fail(const char *message)
{
    throw EQuarvoError(QString::fromUtf8(message));
}

[[noreturn]] void FailNotWithin()
{
    Fail("Der nächste Zeitpunkt liegt nicht innerhalb der nächsten 1000 Tage");
}

// The n-th (1-based) occurrence of its weekday in its month, counted as calendar months: the day (n − 1) weeks
// earlier is still in the month, the day n weeks earlier is not.
bool IsOrdinalWeekday(QDate date, qint64 ordinal)
{
    const qint64 dayOfMonth = date.day();
    const qint64 sameMonth = dayOfMonth - (ordinal - 1) * 7;
    const qint64 earlier = dayOfMonth - ordinal * 7;
    // For example, on the 15th with ordinal 3, sameMonth is 1 and earlier is -6, so it matches. On
    // the 22nd, earlier is 1, so it does not.
    return sameMonth >= 1 && sameMonth <= date.daysInMonth() && earlier <= 0;
}

// Candidates of the day kinds are R0, R0 + 1, …; the first day on or after FirstCandidate that can match.
std::optional<qint64> NextDailyDay(const TInterval &interval, qint64 first)
{
    const std::uint8_t days = interval.DailyDays & 0x7F;
    // With no weekday bit set, no day can match. Otherwise the loop below finds a day within seven
    // steps.
    if (days == 0)
        return std::nullopt;
    for (qint64 day = first;; ++day) {
        if (HasDay(days, WeekdayOfDay(day)))
            return day;
    }
}

std::optional<qint64> NextWeeklyDay(const TInterval &interval, qint64 first)
{
    if (interval.WeeklyDay > 6)
        return std::nullopt;
    // Week w runs from day 7w (a Saturday) to 7w + 6; the chosen weekday lies at Offset within it.
    const qint64 offset = (interval.WeeklyDay + 1) % 7;
    const qint64 every = std::abs(static_cast<qint64>(interval.WeekCount));
    // The first week whose chosen weekday is on or after first. For example, with first = 10 (a
    // Tuesday) and Monday chosen, offset is 2 and week is 2, which gives day 16.
    const qint64 week = FloorDiv(first - offset + 6, 7);
    // Rounds the week up to a multiple of the week count, counted from week 0, which holds the
    // epoch. With every = 3, week 2 becomes 3 and the day becomes 23. ValidateInterval has already
    // rejected a count of 0.
    const qint64 due = FloorDiv(week + every - 1, every) * every;
    return due * 7 + offset;
}

std::optional<qint64> NextMonthlyDay(const TInterval &interval, qint64 first, qint64 last)
{
    // Twelve month bits, with bit 0 for January.
    const unsigned months = interval.Months & 0x0FFFu;
    const qint64 ordinal = interval.MonthlyOrdinal;
    if (months == 0 || ordinal < 1 || ordinal > 5 || interval.MonthlyDay > 6)
        return std::nullopt;
    const QDate start = Epoch.addDays(first);
    QDate month(start.year(), start.month(), 1);
    while (Epoch.daysTo(month) <= last) {
        if ((months >> (month.month() - 1)) & 1u) {
            const qint64 monthStart = Epoch.daysTo(month);
            // The number of days from the month's first day to its first chosen weekday. For
            // example, a month starting on Wednesday (3) with Monday (1) chosen gives 5, so the
            // first Monday is the 6th and ordinal 2 gives the 13th.
            const int offset = (interval.MonthlyDay - WeekdayOfDay(monthStart) + 7) % 7;
            const qint64 dayOfMonth = 1 + offset + 7 * (ordinal - 1);
            const qint64 day = monthStart + dayOfMonth - 1;
            // A month without a fifth occurrence is skipped, as is an occurrence in the start
            // month that lies before first.
            if (dayOfMonth <= month.daysInMonth() && day >= first)
                return day;
        }
        month = month.addMonths(1);
    }
    return std::nullopt;
}

TDateTime NextDayKindTime(const TInterval &interval, TDateTime ref, qint64 refDay, TDateTime r0)
{
    // Ref's own day counts when R0 is not before Ref; equality counts as on time.
    const qint64 first = refDay + (r0 < ref ? 1 : 0);
    // One day past the horizon; the check on the result below enforces the exact bound.
    const qint64 last = first + static_cast<qint64>(SearchDays) + 1;
    std::optional<qint64> day;
    switch (interval.IntervalType) {
    case itDaily:
        day = NextDailyDay(interval, first);
        break;
    case itWeekly:
        day = NextWeeklyDay(interval, first);
        break;
    default:
        day = NextMonthlyDay(interval, first, last);
        break;
    }
    if (!day || *day > last)
        FailNotWithin();
    // Shifts R0 by whole days, which keeps its time of day.
    const TDateTime result = r0 + static_cast<double>(*day - refDay);
    // Written as !(x < y) so that a NaN difference fails too.
    if (!(result - ref < SearchDays))
        FailNotWithin();
    return result;
}

// Candidates are R0 + k minutes. Candidate j·1440 + m lies on day j after Ref's day at m minutes after the start;
// it matches when the day is chosen, m is 0 or a whole number of steps, and m minutes fit into the window.
TDateTime NextHourlyTime(const TInterval &interval, TDateTime ref, qint64 refDay, TDateTime r0)
{
    const auto candidate = [r0](qint64 k) { return r0 + static_cast<double>(k) / MinutesPerDay; };
    // A first guess from the ceiling. The two loops correct floating-point rounding so that k ends
    // as the smallest candidate not before Ref.
    qint64 k = std::max<qint64>(0, static_cast<qint64>(std::ceil((ref - r0) * MinutesPerDay)));
    while (k > 0 && candidate(k - 1) >= ref)
        --k;
    while (candidate(k) < ref)
        ++k;

    const std::uint8_t days = interval.HourlyDays & 0x7F;
    // The window in seconds from start to end; a minute m fits when m × 60 ≤ window, so the end
    // itself is included.
    const qint64 window = SecondOfDay(interval.EndTime) - SecondOfDay(interval.Time);
    const qint64 step = MinuteOfDay(interval.Step);
    if (days == 0)
        FailNotWithin();

    // The search days count from Ref's day, so refDay + day gives the real day number for the
    // weekday test.
    const qint64 firstDay = k / MinutesPerDay;
    for (qint64 day = firstDay; day <= firstDay + static_cast<qint64>(SearchDays) + 1; ++day) {
        if (!HasDay(days, WeekdayOfDay(refDay + day)))
            continue;
        // Only the first day may start part-way into the window; later days start at minute 0,
        // which is the start time.
        const qint64 low = day == firstDay ? k % MinutesPerDay : 0;
        qint64 minute = 0;
        if (low > 0) {
            if (step <= 0)
                continue;
            // Rounds low up to the next multiple of step. For example, step 90 and low 100 give
            // 180.
            minute = (low + step - 1) / step * step;
        }
        // For example, with 8:00 to 18:00 the window is 36000 s, so minute 600 still fits.
        if (minute * 60 > window)
            continue;
        const TDateTime result = candidate(day * MinutesPerDay + minute);
        if (!(result - ref < SearchDays))
            break;
        return result;
    }
    FailNotWithin();
}

} // namespace

const QStringList &WeekdayNames()
{
    // Sunday comes first, so index i matches weekday bit i.
    static const QStringList names{QStringLiteral("Sonntag"),  QStringLiteral("Montag"),     QStringLiteral("Dienstag"),
                                   QStringLiteral("Mittwoch"), QStringLiteral("Donnerstag"), QStringLiteral("Freitag"),
                                   QStringLiteral("Samstag")};
    return names;
}

const QStringList &MonthNames()
{
    static const QStringList names{QStringLiteral("Januar"),  QStringLiteral("Februar"),  QStringLiteral("März"),
                                   QStringLiteral("April"),   QStringLiteral("Mai"),      QStringLiteral("Juni"),
                                   QStringLiteral("Juli"),    QStringLiteral("August"),   QStringLiteral("September"),
                                   QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Dezember")};
    return names;
}

QString WeekdaysText(std::uint8_t days)
{
    return JoinMembers(days, WeekdayNames());
}

QString MonthsText(std::uint16_t months)
{
    return JoinMembers(months, MonthNames());
}

QString TimeText(TDateTime value)
{
    const int seconds = SecondOfDay(value);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int SecondOfDay(TDateTime value)
{
    // Truncates to whole seconds.
    return static_cast<int>(MsOfDay(value) / 1000);
}

int MinuteOfDay(TDateTime value)
{
    return static_cast<int>(MsOfDay(value) / MinuteMs);
}

QString DescribeInterval(const TInterval &interval)
{
    switch (interval.IntervalType) {
    case itDaily:
        return QStringLiteral("%1 um %2 Uhr").arg(WeekdaysText(interval.DailyDays), HourMinute(interval.Time));
    case itWeekly:
        return QStringLiteral("alle %1 Wochen %2s um %3 Uhr")
            .arg(QString::number(interval.WeekCount), NameOf(WeekdayNames(), interval.WeeklyDay),
                 HourMinute(interval.Time));
    case itMonthly:
        return QStringLiteral("jeden %1. %2 um %3 Uhr im %4")
            .arg(QString::number(interval.MonthlyOrdinal), NameOf(WeekdayNames(), interval.MonthlyDay),
                 HourMinute(interval.Time), MonthsText(interval.Months));
    case itHourly:
        return QStringLiteral("%1 alle %2 h zwischen %3 und %4 Uhr")
            .arg(WeekdaysText(interval.HourlyDays), HourMinute(interval.Step), HourMinute(interval.Time),
                 HourMinute(interval.EndTime));
    default:
        // An unknown interval type throws instead of producing text.
        Fail("Ungültiger Intervalltyp");
    }
}

void ValidateInterval(const TInterval &interval)
{
    switch (interval.IntervalType) {
    case itDaily:
        // Only emptiness is checked; bits above the seventh are not rejected here.
        if (interval.DailyDays == 0)
            Fail("Es muß mindestens ein Wochentag angegeben werden");
        return;
    case itWeekly:
        if (interval.WeekCount == 0)
            Fail("Die Anzahl der Wochen muß größer 0 sein");
        return;
    case itMonthly:
        if (interval.MonthlyOrdinal == 0)
            Fail("Die Anzahl der Monate muß größer 0 sein");
        if (interval.Months == 0)
            Fail("Es muß mindestens ein Monat angegeben werden");
        return;
    case itHourly: {
        if (SecondOfDay(interval.Time) >= SecondOfDay(interval.EndTime))
            Fail("Die Startzeit muß vor der Endzeit liegen");
        if (interval.HourlyDays == 0)
            Fail("Es muß mindestens ein Wochentag angegeben werden");
        // Written as !(x > 0) so that NaN is rejected too.
        if (!(interval.Step > 0))
            Fail("Das Zeitintervall muß größer 0 sein");
        // No wrapping at midnight: a sum of a day or more is always later than the end.
        const qint64 sum = MsOf(interval.Time + interval.Step);
        // The start plus one step must not pass the end. For example, 8:00 plus 2:00 with the end
        // at 9:00 gives 36000 s, which is more than 32400 s, so it fails.
        if (!std::isfinite(interval.Time + interval.Step) || sum >= DayMs ||
            FloorDiv(sum, 1000) > SecondOfDay(interval.EndTime))
            Fail("Das Zeitintervall muß kleiner/gleich der Differenz von Endzeit und Startzeit sein");
        return;
    }
    default:
        Fail("Ungültiger Intervalltyp");
    }
}

bool IsIntervalValid(const TInterval &interval)
{
    try {
        // Turns the thrown validation error into false; any other exception still propagates.
        ValidateInterval(interval);
        return true;
    } catch (const EQuarvoError &) {
        return false;
    }
}

bool IntervalMatches(const TInterval &interval, TDateTime t)
{
    const qint64 day = DayNumber(t);
    const int weekday = WeekdayOfDay(day);
    const int second = SecondOfDay(t);
    const int start = SecondOfDay(interval.Time);
    const bool onTime = second == start;
    switch (interval.IntervalType) {
    case itDaily:
        return onTime && HasDay(interval.DailyDays, weekday);
    case itWeekly: {
        // A zero count would divide by zero below, and a non-finite t cannot be cast.
        if (!onTime || weekday != interval.WeeklyDay || interval.WeekCount == 0 || !std::isfinite(t))
            return false;
        // The week index is t/7 truncated, so week 0 holds days 0 to 6. The time matches only in
        // weeks whose index is a multiple of WeekCount.
        const auto week = static_cast<qint64>(t / 7);
        return week % interval.WeekCount == 0;
    }
    case itMonthly: {
        const QDate date = Epoch.addDays(day);
        return onTime && weekday == interval.MonthlyDay && ((interval.Months >> (date.month() - 1)) & 1u) &&
               IsOrdinalWeekday(date, interval.MonthlyOrdinal);
    }
    case itHourly: {
        // The end time is inclusive, as in NextHourlyTime.
        if (second < start || second > SecondOfDay(interval.EndTime) || !HasDay(interval.HourlyDays, weekday))
            return false;
        // A step shorter than a minute has no whole minutes: only the start itself matches then.
        const int step = MinuteOfDay(interval.Step);
        // Counts whole minutes since the start. For example, with start 8:00 and step 90 minutes,
        // 11:00 gives 180, and 180 % 90 = 0, so it matches.
        return onTime || (step > 0 && MinuteOfDay(t - interval.Time) % step == 0);
    }
    default:
        return false;
    }
}

TDateTime NextIntervalTime(const TInterval &interval, TDateTime ref)
{
    ValidateInterval(interval);
    // Ref plus the whole horizon must stay below year 10000, so every candidate the searches may
    // reach is a valid date.
    if (!std::isfinite(ref) || ref < FirstDay || ref + SearchDays >= EndDay)
        FailNotWithin();
    // The occurrence time on Ref's day. A stored time of day outside 0:00 … 24:00 or finer than a millisecond is
    // taken at its millisecond time of day, so the first candidate never lies before Ref or a day after it.
    const TDateTime time = static_cast<double>(MsOfDay(interval.Time)) / DateTime::MSecsPerDay;
    // floor, not truncation, so a Ref before the epoch belongs to the earlier day.
    const auto refDay = static_cast<qint64>(std::floor(ref));
    const TDateTime r0 = static_cast<double>(refDay) + time;
    if (interval.IntervalType == itHourly)
        return NextHourlyTime(interval, ref, refDay, r0);
    return NextDayKindTime(interval, ref, refDay, r0);
}
