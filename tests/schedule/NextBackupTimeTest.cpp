/*
 * Checks NextBackupTime and CanAutoBackup. NextBackupTime reads a named set's schedule and last
 * backup from the settings file and returns its next due time against the injected clock.
 * CanAutoBackup decides whether a named set can run automatically. Each case writes its sets into
 * a fresh temporary settings file through TRecordingHost before asking.
 */
#include "schedule/NextBackupTime.h"
#include "SchedulerFakes.h"
#include "SchedulerTestData.h"

#include <gtest/gtest.h>

using DateTime::Encode;

TEST(NextBackupTime, FromLastBackupOrFromNow)
{
    // 7 December 2026, a Monday.
    const TInterval daily = DailyAt(9, 30);
    struct Case
    {
        const char *name;
        std::optional<TDateTime> lastBackup;
        TDateTime now;
        TDateTime expected;
    };
    // The search starts from the last backup when there is one. An occurrence at or after it is
    // returned even if already past, and is due at once. After a run at 09:30:04, today's 09:30
    // lies before that start, so tomorrow's comes next. Without a last backup the search starts a
    // little before now: 8 seconds late still finds 09:30, 11 seconds late does not. A last backup
    // later than now is not used. The result then matches the never-backed-up rule at 5 seconds.
    const Case cases[] = {
        {"due at its time", Encode(2026, 12, 6, 9, 30), Encode(2026, 12, 7, 9, 30), Encode(2026, 12, 7, 9, 30)},
        {"served occurrence not found again", Encode(2026, 12, 7, 9, 30, 4), Encode(2026, 12, 7, 9, 30, 10),
         Encode(2026, 12, 8, 9, 30)},
        {"never backed up, within the look-back", std::nullopt, Encode(2026, 12, 7, 9, 30, 8),
         Encode(2026, 12, 7, 9, 30)},
        {"never backed up, past the look-back", std::nullopt, Encode(2026, 12, 7, 9, 30, 11),
         Encode(2026, 12, 8, 9, 30)},
        {"missed days are made up once", Encode(2026, 12, 4, 9, 30, 2), Encode(2026, 12, 7, 15, 0),
         Encode(2026, 12, 5, 9, 30)},
        {"last backup a moment ago", Encode(2026, 12, 7, 9, 30, 0), Encode(2026, 12, 7, 9, 30, 1),
         Encode(2026, 12, 7, 9, 30)},
        {"last backup in the future", Encode(2026, 12, 9, 9, 30), Encode(2026, 12, 7, 9, 30, 5),
         Encode(2026, 12, 7, 9, 30)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFakeClock clock;
        TFakeEngine engine;
        TRecordingHost host(clock, engine);
        WriteSets(host.File, {{.Name = QStringLiteral("Täglich"), .Interval = daily, .LastBackup = c.lastBackup}});
        clock.Value = c.now;
        EXPECT_EQ(DateTime::FormatTimestamp(NextBackupTime(host.File, QStringLiteral("Täglich"), clock)),
                  DateTime::FormatTimestamp(c.expected));
    }
}

TEST(NextBackupTime, FailsWithoutSchedule)
{
    TFakeClock clock;
    TFakeEngine engine;
    TRecordingHost host(clock, engine);
    // A set written without an interval keeps DefaultInterval, whose kind is invalid, so the
    // search throws instead of returning a time.
    WriteSets(host.File, {{.Name = QStringLiteral("Manuell")}});
    clock.Value = Encode(2026, 12, 7, 12, 0);
    try {
        NextBackupTime(host.File, QStringLiteral("Manuell"), clock);
        FAIL() << "no time expected";
    } catch (const EQuarvoError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Ungültiger Intervalltyp"));
    }
}

TEST(NextBackupTime, CanAutoBackupLooksAtTheNamedSet)
{
    TFakeClock clock;
    TFakeEngine engine;
    TRecordingHost host(clock, engine);
    TInterval invalid = DailyAt(12, 0);
    invalid.DailyDays = 0;
    WriteSets(host.File, {{.Name = QStringLiteral("Bereit"), .Interval = DailyAt(12, 0)},
                          {.Name = QStringLiteral("OhneQuellen"), .Interval = DailyAt(12, 0), .HasSources = false},
                          {.Name = QStringLiteral("OhneZiel"), .Interval = DailyAt(12, 0), .HasDest = false},
                          {.Name = QStringLiteral("Manuell")},
                          {.Name = QStringLiteral("Ungültig"), .Interval = invalid}});
    // Only the set with sources, a destination and a valid schedule qualifies. Each of the others
    // lacks exactly one of these.
    EXPECT_TRUE(CanAutoBackup(host.File, QStringLiteral("Bereit")));
    for (const char *name : {"OhneQuellen", "OhneZiel", "Manuell", "Ungültig"})
        EXPECT_FALSE(CanAutoBackup(host.File, QString::fromUtf8(name))) << name;
}
