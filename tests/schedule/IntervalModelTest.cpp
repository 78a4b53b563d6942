/*
 * Checks the schedule model: finding the next occurrence of a daily, weekly, monthly or hourly
 * interval after a reference time, validating intervals with their error messages, and rendering
 * weekdays, months, times and whole intervals as text. Small builders each fill one kind of
 * TInterval. ErrorOf turns a thrown error into its message, so failures compare as strings and an
 * empty string means no error. Fixed tables cover chosen edges. A seeded random test compares
 * NextIntervalTime with a slow candidate-by-candidate search defined here, requiring identical
 * values and identical errors.
 */
#include "schedule/IntervalModel.h"
#include "platform/EQuarvoError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

using DateTime::Encode;
using DateTime::EncodeTime;

namespace {

// One bit per weekday with Sunday lowest, used for the DailyDays and HourlyDays masks. Weekly and
// Monthly instead take a weekday number, where 1 is Monday and 5 is Friday, as the text test
// shows.
enum Day : std::uint8_t { Sun = 1, Mon = 2, Tue = 4, Wed = 8, Thu = 16, Fri = 32, Sat = 64 };

// Each builder starts from a default-constructed TInterval and sets only the fields its kind uses.
TInterval Daily(std::uint8_t days, TDateTime time)
{
    TInterval interval;
    interval.IntervalType = itDaily;
    interval.DailyDays = days;
    interval.Time = time;
    return interval;
}

TInterval Weekly(int count, int weekday, TDateTime time)
{
    TInterval interval;
    interval.IntervalType = itWeekly;
    interval.WeekCount = count;
    interval.WeeklyDay = static_cast<std::uint8_t>(weekday);
    interval.Time = time;
    return interval;
}

TInterval Monthly(int ordinal, int weekday, std::uint16_t months, TDateTime time)
{
    TInterval interval;
    interval.IntervalType = itMonthly;
    interval.MonthlyOrdinal = ordinal;
    interval.MonthlyDay = static_cast<std::uint8_t>(weekday);
    interval.Months = months;
    interval.Time = time;
    return interval;
}

TInterval Hourly(std::uint8_t days, TDateTime start, TDateTime end, TDateTime step)
{
    TInterval interval;
    interval.IntervalType = itHourly;
    interval.HourlyDays = days;
    interval.Time = start;
    interval.EndTime = end;
    interval.Step = step;
    return interval;
}

// Runs the action and returns the message of a thrown error of the model's error type, or an empty
// string if the action returns normally. Any other exception passes through and fails the test.
QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EQuarvoError &error) {
        return error.Message();
    }
    return {};
}

const QString NotWithin = QStringLiteral("Der nächste Zeitpunkt liegt nicht innerhalb der nächsten 1000 Tage");
// Twelve low bits, one per month. The text test shows bit 0 is January, bit 1 February and bit 11
// December.
constexpr std::uint16_t AllMonths = 0x0FFF;

// The search exactly as the schedule is defined: one candidate after the other. The minute candidates are counted
// rather than summed, since a million additions of 1/1440 would drift off the minute grid.
TDateTime ReferenceNextIntervalTime(const TInterval &interval, TDateTime ref)
{
    // Candidates start at the interval's time on the reference's own day, so an occurrence exactly
    // at ref is found.
    TDateTime r = std::floor(ref) + interval.Time;
    // Validation comes before any search result is used, so an invalid interval throws its own
    // message rather than the not-within one.
    ValidateInterval(interval);
    if (interval.IntervalType != itHourly) {
        // Non-hourly candidates are whole days apart. With the Monday/Friday set at 09:30 and ref
        // at 09:30:01 on a Monday, the candidate moves to Tuesday, then steps day by day until
        // Friday matches.
        if (r < ref)
            r += 1;
        while (r - ref < 1000 && !IntervalMatches(interval, r))
            r += 1;
    } else {
        // Each hourly candidate is recomputed from r0 and the minute count k. The thousandth
        // minute is therefore exactly r0 + 1000/1440, not the sum of a thousand rounded
        // increments.
        const TDateTime r0 = r;
        long long k = 0;
        while (r < ref)
            r = r0 + static_cast<double>(++k) / 1440;
        // Up to 1000 days of minutes, about 1.44 million candidates, are tried before giving up.
        while (r - ref < 1000 && !IntervalMatches(interval, r))
            r = r0 + static_cast<double>(++k) / 1440;
    }
    // Both loops stop once r is at least 1000 days past ref, and whole-day or minute steps leave
    // floor(r - ref) at exactly 1000 then. A match found earlier leaves it below 1000.
    if (std::floor(r - ref) == 1000)
        throw EQuarvoError(NotWithin);
    return r;
}

} // namespace

TEST(IntervalModel, NextIntervalTime)
{
    // 7 December 2026 is a Monday.
    const TDateTime nineThirty = EncodeTime(9, 30);
    const TInterval monFri = Daily(Mon | Fri, nineThirty);
    const TInterval firstMonday = Monthly(1, 1, AllMonths, EncodeTime(10, 0));
    // With a 4-hour step the occurrences are 09:00, 13:00 and 17:00, so the end time itself
    // counts. With a 3-hour step the last is 15:00, because 18:00 lies past the end.
    const TInterval officeHours4 = Hourly(Mon | Tue | Wed | Thu | Fri, EncodeTime(9, 0), EncodeTime(17, 0), 4.0 / 24);
    const TInterval officeHours3 = Hourly(Mon | Tue | Wed | Thu | Fri, EncodeTime(9, 0), EncodeTime(17, 0), 3.0 / 24);
    struct Case
    {
        const char *name;
        TInterval interval;
        TDateTime ref;
        TDateTime expected;
    };
    const Case cases[] = {
        {"occurrence exactly at ref", monFri, Encode(2026, 12, 7, 9, 30), Encode(2026, 12, 7, 9, 30)},
        {"one second late", monFri, Encode(2026, 12, 7, 9, 30, 1), Encode(2026, 12, 11, 9, 30)},
        {"over the weekend", monFri, Encode(2026, 12, 12, 23, 59), Encode(2026, 12, 14, 9, 30)},
        // Day 46363 = 7 December 2026 lies in week 6623 (odd), so the even weeks' Monday is the 14th.
        {"every second week", Weekly(2, 1, 0.5), Encode(2026, 12, 7, 8, 0), Encode(2026, 12, 14, 12, 0)},
        {"and 14 days later", Weekly(2, 1, 0.5), Encode(2026, 12, 14, 12, 0, 1), Encode(2026, 12, 28, 12, 0)},
        {"every week", Weekly(1, 1, 0.5), Encode(2026, 12, 7, 8, 0), Encode(2026, 12, 7, 12, 0)},
        // 1 June 2026 is a Monday.
        {"first Monday of the next month", firstMonday, Encode(2026, 6, 3), Encode(2026, 7, 6, 10, 0)},
        {"fourth Monday", Monthly(4, 1, AllMonths, EncodeTime(10, 0)), Encode(2026, 6, 3), Encode(2026, 6, 22, 10, 0)},
        {"only in February", Monthly(1, 1, 1u << 1, EncodeTime(10, 0)), Encode(2026, 2, 3), Encode(2027, 2, 1, 10, 0)},
        {"hourly 09:00", officeHours4, Encode(2026, 12, 7, 8, 59), Encode(2026, 12, 7, 9, 0)},
        {"hourly 13:00", officeHours4, Encode(2026, 12, 7, 9, 0, 1), Encode(2026, 12, 7, 13, 0)},
        {"hourly end included", officeHours4, Encode(2026, 12, 7, 13, 0, 1), Encode(2026, 12, 7, 17, 0)},
        {"step 3:00 ends at 15:00", officeHours3, Encode(2026, 12, 7, 15, 0, 1), Encode(2026, 12, 8, 9, 0)},
        {"Friday evening to Monday", officeHours4, Encode(2026, 12, 11, 17, 0, 1), Encode(2026, 12, 14, 9, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Formatted timestamps make a failure readable. The EXPECT_NEAR below also catches
        // differences under a second, which the formatting hides.
        EXPECT_EQ(DateTime::FormatTimestamp(NextIntervalTime(c.interval, c.ref)),
                  DateTime::FormatTimestamp(c.expected));
        EXPECT_NEAR(NextIntervalTime(c.interval, c.ref), c.expected, 1e-9);
    }
}

TEST(IntervalModel, Failures)
{
    const TDateTime noon = 0.5;
    const QString dayMissing = QStringLiteral("Es muß mindestens ein Wochentag angegeben werden");
    const QString stepTooLong =
        QStringLiteral("Das Zeitintervall muß kleiner/gleich der Differenz von Endzeit und Startzeit sein");
    const QString startAfterEnd = QStringLiteral("Die Startzeit muß vor der Endzeit liegen");
    struct Case
    {
        const char *name;
        TInterval interval;
        QString message; // empty: valid
    };
    const TDateTime nine = EncodeTime(9, 0), five = EncodeTime(17, 0);
    // The "step 8:00" and "negative weeks pass" rows are intervals that validation accepts: a step
    // equal to end minus start, and a negative week count.
    const Case cases[] = {
        {"no schedule", DefaultInterval(), QStringLiteral("Ungültiger Intervalltyp")},
        {"unknown kind",
         [] {
             TInterval i = NewIntervalTemplate();
             i.IntervalType = 9;
             return i;
         }(),
         QStringLiteral("Ungültiger Intervalltyp")},
        {"daily without days", Daily(0, noon), dayMissing},
        {"zero weeks", Weekly(0, 1, noon), QStringLiteral("Die Anzahl der Wochen muß größer 0 sein")},
        {"zero ordinal", Monthly(0, 1, 1, noon), QStringLiteral("Die Anzahl der Monate muß größer 0 sein")},
        {"no months", Monthly(1, 1, 0, noon), QStringLiteral("Es muß mindestens ein Monat angegeben werden")},
        {"start after end", Hourly(Mon, five, nine, 0.01), startAfterEnd},
        {"start equals end", Hourly(Mon, nine, nine, 0.01), startAfterEnd},
        {"hourly without days", Hourly(0, nine, five, 0.01), dayMissing},
        {"zero step", Hourly(Mon, nine, five, 0), QStringLiteral("Das Zeitintervall muß größer 0 sein")},
        {"step 8:01", Hourly(Mon, nine, five, EncodeTime(8, 1)), stepTooLong},
        {"step 8:00", Hourly(Mon, nine, five, EncodeTime(8, 0)), {}},
        {"past midnight", Hourly(Mon, EncodeTime(20, 0), EncodeTime(21, 0), EncodeTime(6, 0)), stepTooLong},
        {"negative weeks pass", Weekly(-2, 1, noon), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf([&] { ValidateInterval(c.interval); }), c.message);
        // IsIntervalValid must agree with ValidateInterval: true exactly when no message is
        // thrown.
        EXPECT_EQ(IsIntervalValid(c.interval), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            // Only invalid intervals are searched here. The search must fail with the same message
            // as validation.
            EXPECT_EQ(ErrorOf([&] { NextIntervalTime(c.interval, Encode(2026, 12, 7)); }), c.message);
        }
    }

    // Schedules that never come round.
    EXPECT_EQ(ErrorOf([] { NextIntervalTime(Monthly(6, 1, AllMonths, 0.5), Encode(2026, 12, 7)); }), NotWithin);
    // No month has a sixth Monday, so the search above never matches. Here the 500-week period
    // leaves no matching week within the 1000-day horizon from this reference.
    EXPECT_EQ(ErrorOf([] { NextIntervalTime(Weekly(500, 1, 0.5), Encode(2026, 12, 7)); }), NotWithin);
}

TEST(IntervalModel, Texts)
{
    // The list comes out in Sunday-first order whatever order the bits are combined in, and an
    // empty mask gives an empty string.
    EXPECT_EQ(WeekdaysText(Mon | Wed | Sun), QStringLiteral("Sonntag, Montag, Mittwoch"));
    EXPECT_EQ(WeekdaysText(0), QString());
    EXPECT_EQ(MonthsText((1u << 2) | (1u << 11)), QStringLiteral("März, Dezember"));
    // Only the time of day is formatted; the date part of the value is dropped.
    EXPECT_EQ(TimeText(Encode(2026, 12, 7, 9, 5, 3)), QStringLiteral("09:05:03"));

    struct Case
    {
        TInterval interval;
        const char *text;
    };
    // Months = 3 sets bits 0 and 1, giving January and February, and weekday 5 reads as Friday.
    const Case cases[] = {
        {NewIntervalTemplate(), "Mittwoch um 12:00 Uhr"},
        {Weekly(2, 1, 0.5), "alle 2 Wochen Montags um 12:00 Uhr"},
        {Monthly(1, 5, 3, EncodeTime(9, 5)), "jeden 1. Freitag um 09:05 Uhr im Januar, Februar"},
        {Hourly(Mon | Fri, EncodeTime(9, 0), EncodeTime(17, 0), EncodeTime(1, 30)),
         "Montag, Freitag alle 01:30 h zwischen 09:00 und 17:00 Uhr"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DescribeInterval(c.interval), QString::fromUtf8(c.text));
    // Describing needs a valid kind, so the default interval throws the same message as
    // validation.
    EXPECT_EQ(ErrorOf([] { DescribeInterval(DefaultInterval()); }), QStringLiteral("Ungültiger Intervalltyp"));
}

TEST(IntervalModel, SameResultsAsTheCandidateSearch)
{
    // A fixed seed makes every run draw the same 4000 intervals, so a failing case number can be
    // reproduced.
    std::mt19937 random(20261207);
    const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Times of day as a dialog or a hand-edited file gives them: whole minutes, now and then with seconds.
    const auto timeOfDay = [&](int fromMinute, int toMinute) {
        // One draw in four adds seconds, so times off the minute grid are covered too.
        const int seconds = between(0, 3) == 0 ? between(0, 59) : 0;
        return (between(fromMinute, toMinute) * 60 + seconds) * 1000 / DateTime::MSecsPerDay;
    };
    for (int i = 0; i < 4000; ++i) {
        TInterval interval;
        // Fields are drawn independently and may be zero, negative or out of range. Invalid
        // intervals therefore reach both searches, and their messages are compared too.
        interval.IntervalType = static_cast<std::uint8_t>(between(0, 3));
        interval.Time = timeOfDay(0, 1439);
        // Mostly a single day bit, and one draw in four any byte, including zero and the unused
        // top bit.
        interval.DailyDays = static_cast<std::uint8_t>(between(0, 3) == 0 ? between(0, 255) : 1 << between(0, 6));
        // Mostly 1 to 9 weeks. One draw in six reaches zero, negative counts and periods far past
        // the 1000-day horizon.
        interval.WeekCount = between(0, 5) == 0 ? between(-3, 400) : between(1, 9);
        interval.WeeklyDay = static_cast<std::uint8_t>(between(0, 7));
        // Ordinals from -1 to 7 include zero, as well as 6 and 7, which no month reaches.
        interval.MonthlyOrdinal = between(-1, 7);
        interval.MonthlyDay = static_cast<std::uint8_t>(between(0, 7));
        // One draw in three is any 16-bit mask, setting bits above the twelve months as well.
        interval.Months = static_cast<std::uint16_t>(between(0, 2) == 0 ? between(0, 0xFFFF) : 1 << between(0, 11));
        interval.HourlyDays = static_cast<std::uint8_t>(between(0, 255));
        if (interval.IntervalType == itHourly) {
            interval.Time = timeOfDay(0, 1400);
            // One end time in ten is drawn anywhere in the day, so it may precede the start. The
            // rest lie from the start's minute on.
            interval.EndTime = between(0, 9) == 0 ? timeOfDay(0, 1439) : timeOfDay(MinuteOfDay(interval.Time), 1439);
            // One step in ten is 0 to 59 seconds, including zero. The rest are 1 to 600 minutes,
            // which may exceed end minus start.
            interval.Step = between(0, 9) == 0 ? between(0, 59) / DateTime::SecondsPerDay
                                               : between(1, 600) / DateTime::MinutesPerDay;
        }
        // References anywhere in the day, on a whole minute, or exactly at the start time.
        const TDateTime day = Encode(between(1995, 2070), between(1, 12), between(1, 28));
        // Days 1 to 28 exist in every month, so Encode gets a real date. This choice picks one of
        // the three kinds of reference.
        const int where = between(0, 2);
        // Choice 2 puts ref exactly on the interval's time, the boundary where the occurrence at
        // ref itself must be returned.
        const TDateTime ref = where == 0   ? day + between(0, 86'399'999) / DateTime::MSecsPerDay
                              : where == 1 ? day + between(0, 1439) / DateTime::MinutesPerDay
                                           : day + interval.Time;
        SCOPED_TRACE(testing::Message() << "case " << i << " " << DateTime::FormatTimestamp(ref).toStdString());

        std::optional<TDateTime> expected, actual;
        // A search that throws leaves its optional empty, so matching errors also leave both
        // results empty and equal.
        const QString expectedError = ErrorOf([&] { expected = ReferenceNextIntervalTime(interval, ref); });
        const QString actualError = ErrorOf([&] { actual = NextIntervalTime(interval, ref); });
        EXPECT_EQ(actualError, expectedError);
        // The doubles are compared exactly, not within a tolerance. The model must land on the
        // same value as the counted minute grid.
        EXPECT_EQ(actual, expected);
    }
}
