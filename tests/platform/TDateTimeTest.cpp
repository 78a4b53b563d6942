#include "platform/TDateTime.h"
#include "platform/EQuarvoError.h"

#include <gtest/gtest.h>

using namespace DateTime;

TEST(TDateTime, EpochAndWeekdays)
{
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(DayOfWeek(0.0), 6); // a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 0);
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 29)), 5);
    EXPECT_THROW(EncodeDate(2026, 2, 30), EQuarvoError);
}

TEST(TDateTime, TimestampTextAndRoundTrip)
{
    const TDateTime value = Encode(2009, 3, 1, 9, 5, 3);
    EXPECT_EQ(FormatTimestamp(value), QStringLiteral("01.03.2009 09:05:03"));
    EXPECT_EQ(FormatTime(EncodeTime(12, 0)), QStringLiteral("12:00"));
    EXPECT_DOUBLE_EQ(FromQDateTime(ToQDateTime(value)), value);
    EXPECT_EQ(ToQDateTime(value), QDateTime(QDate(2009, 3, 1), QTime(9, 5, 3)));
}

// Storage listings give their times as RFC 3339 stamps in any offset; the program shows them in local time (the
// tests run in Berlin: UTC+1 in winter, UTC+2 in summer).
TEST(TDateTime, Rfc3339StampsInLocalTime)
{
    const struct
    {
        const char *Stamp;
        QDateTime Local; // invalid: not a stamp
    } cases[] = {
        {"2026-12-13T07:28:45.123456789+01:00", QDateTime(QDate(2026, 12, 13), QTime(7, 28, 45, 123))},
        {"2026-12-13T06:28:45Z", QDateTime(QDate(2026, 12, 13), QTime(7, 28, 45))},
        {"2026-12-13t06:28:45.5z", QDateTime(QDate(2026, 12, 13), QTime(7, 28, 45, 500))},
        {"2026-07-01T00:30:00Z", QDateTime(QDate(2026, 7, 1), QTime(2, 30))},
        {"2026-06-30T19:00:00.000000001-05:30", QDateTime(QDate(2026, 7, 1), QTime(2, 30))},
        {"2026-12-31T23:59:59.999999999-01:00", QDateTime(QDate(2027, 1, 1), QTime(1, 59, 59, 999))},
        {"2026-03-29T01:00:00Z", QDateTime(QDate(2026, 3, 29), QTime(3, 0))}, // first moment of summer time
        {"2026-12-13 07:28:45+01:00", QDateTime(QDate(2026, 12, 13), QTime(7, 28, 45))},
        {"2026-12-31T23:59:60Z", QDateTime(QDate(2027, 1, 1), QTime(0, 59, 59))}, // a leap second
        {"", {}},
        {"gestern", {}},
        {"2026-12-13T07:28:45", {}},                                              // no offset: whose time?
        {"2026-12-13T07:28:45.+01:00", {}},                                       // a dot without digits
        {"2026-02-30T07:28:45Z", {}},                                             // no such day
        {"2026-12-13T24:00:00Z", {}},                                             // no such hour
        {"2026-12-13T07:28:61Z", {}},                                             // no such second
        {"2026-12-13T07:28:45+25:00", {}},                                        // no such offset
        {"2026-12-13T07:28:45Z trailing", {}},                                    // more than a stamp
        {"\xef\xbc\x92\xef\xbc\x90\xef\xbc\x92\xef\xbc\x96-12-13T07:28:45Z", {}}, // full-width digits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stamp);
        const std::optional<TDateTime> parsed = FromRfc3339(QString::fromUtf8(c.Stamp));
        ASSERT_EQ(parsed.has_value(), c.Local.isValid());
        if (parsed) {
            EXPECT_EQ(ToQDateTime(*parsed), c.Local);
        }
    }
}
