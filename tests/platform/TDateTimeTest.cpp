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
