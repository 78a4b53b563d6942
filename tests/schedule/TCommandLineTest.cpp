/*
 * Tests how TCommandLine reads the program's arguments: FindSwitch looks up one switch and the
 * word after it, and Apply acts on the switches through a host and a backup timer. The table cases
 * show that a switch's value is simply the next word, even when that word is itself a switch, and
 * that matching keeps letter case. AppliedInOrder checks the host calls the host recorded and
 * whether the timer was asked to exit.
 */
#include "schedule/TCommandLine.h"
#include "SchedulerFakes.h"
#include "SchedulerTestData.h"
#include "schedule/TBackupTimer.h"

#include <gtest/gtest.h>

namespace {

// Puts a program path first, as a real argument list holds it, so switches start at the second
// entry; SkipEmptyParts makes an empty line give only that path.
QStringList Arguments(const char *line)
{
    QStringList arguments{QStringLiteral("/opt/quarvo/quarvo-backup")};
    arguments += QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts);
    return arguments;
}

} // namespace

TEST(TCommandLine, FindSwitch)
{
    struct Case
    {
        const char *line;
        const char *switchText;
        bool found;
        bool hasValue;
        const char *value;
    };
    // With "-c -h -h" the value is the second "-h", so the lookup stops at the first match. "-s
    // Wochen-host" expects "-h" to be found without a value, although only the set name holds
    // those letters.
    const Case cases[] = {
        {"-h -c", "-h", true, true, "-c"},
        {"-h -c", "-c", true, false, ""},
        {"-s Montag", "-s", true, true, "Montag"},
        {"-s", "-s", true, false, ""},
        {"", "-h", false, false, ""},
        {"-s Wochen-host", "-h", true, false, ""},
        {"-H", "-h", false, false, ""},
        {"-c -h -h", "-h", true, true, "-h"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + c.switchText);
        const TSwitch found = TCommandLine(Arguments(c.line)).FindSwitch(QString::fromUtf8(c.switchText));
        EXPECT_EQ(found.Found, c.found);
        EXPECT_EQ(found.HasValue, c.hasValue);
        EXPECT_EQ(found.Value, QString::fromUtf8(c.value));
    }
    // The program's own path is no parameter.
    EXPECT_FALSE(TCommandLine({QStringLiteral("/opt/x-hidden/quarvo-backup")}).FindSwitch(QStringLiteral("-h")).Found);
}

TEST(TCommandLine, AppliedInOrder)
{
    struct Case
    {
        const char *line;
        QStringList expected;
        bool exitRequested;
    };
    // Without -h the host logs "zeigen" first. A -s that names an existing set adds "wählen" and
    // "automatisch" for it, while a bare -s or an unknown set adds nothing. In these cases an exit
    // is requested exactly where both -h and -c are given.
    const Case cases[] = {
        {"", {QStringLiteral("zeigen")}, false},
        {"-h", {}, false},
        {"-h -c", {}, true},
        {"-s Montag",
         {QStringLiteral("zeigen"), QStringLiteral("wählen Montag"), QStringLiteral("automatisch Montag")},
         false},
        {"-h -s Montag -c", {QStringLiteral("wählen Montag"), QStringLiteral("automatisch Montag")}, true},
        {"-s", {QStringLiteral("zeigen")}, false},
        {"-s Unbekannt", {QStringLiteral("zeigen")}, false},
        {"-s Wochen-host", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // Each case builds its own clock, engine, host and settings file, so no log or exit
        // request carries over between cases.
        TFakeClock clock;
        clock.Value = DateTime::Encode(2026, 12, 7, 8, 0);
        TFakeEngine engine;
        TRecordingHost host(clock, engine);
        // Only "Manuell" and "Montag" exist, which is what makes "Unbekannt" and "Wochen-host"
        // unknown sets.
        WriteSets(host.File, {{.Name = QStringLiteral("Manuell")}, {.Name = QStringLiteral("Montag")}});
        TBackupTimer timer(host, engine, clock);

        TCommandLine(Arguments(c.line)).Apply(host, timer);

        EXPECT_EQ(host.Log, c.expected);
        EXPECT_EQ(timer.ExitRequested(), c.exitRequested);
    }
}
