/*
 * Drives single passes of TBackupTimer over a recording host. After each pass it checks the logged
 * sequence of host calls, the automatic-backup switch, the pending-exit flag, and that the shown
 * set is current again. A pass looks at the sets in file order and runs those that are due and
 * ready, possibly asking first or showing the window. It then restores the shown set, updates the
 * controls, and may shut down and close. Later tests tick the timer several times: a missed
 * occurrence must run once, and a refused question must keep later passes quiet.
 */
#include "schedule/TBackupTimer.h"
#include "SchedulerFakes.h"
#include "SchedulerTestData.h"

#include <gtest/gtest.h>

using DateTime::Encode;

namespace {

// Log form of the confirmation prompt, with %1 filled by the set's name.
const QString Question = QStringLiteral("Bestätigen: Soll der Backupsatz \"%1\" gestartet werden?");
// Log form of the notice shown after switching to manual backups, including its help topic.
const QString Manual = QStringLiteral("Information: Es wurde auf manuelles Backup umgestellt. [Hilfe 255]");

// A set without schedule that the window shows while the timer works.
TTestSet Shown()
{
    // Written first, it becomes the current set and the one each pass must restore.
    return {.Name = QStringLiteral("Manuell")};
}

TTestSet DueAtNoon(const char *name)
{
    // Backed up a few seconds after the previous noon, so today's noon is the next due time.
    return {.Name = QString::fromUtf8(name), .Interval = DailyAt(12, 0), .LastBackup = Encode(2026, 12, 6, 12, 0, 3)};
}

struct PassCase
{
    const char *Name;
    std::vector<TTestSet> Sets;
    // Two seconds after noon, so sets due at noon are due.
    TDateTime Now = Encode(2026, 12, 7, 12, 0, 2);
    bool AutoBackup = true;
    bool Busy = false;
    bool AutoShutdown = false;
    bool ExitRequested = false;
    std::deque<TPromptResult> Answers = {};
    bool CancelRuns = false;
    bool FailShutdown = false;
    QStringList Expected = {};
    bool AutoBackupAfter = true;
    bool ExitRequestedAfter = false;
};

// One automatic run as the host logs it: select the set, turn the timer off, clear the status
// window's shutdown box because auto shutdown is off, then run.
QStringList Ran(const QString &name)
{
    return {u"wählen " + name, QStringLiteral("Timer aus"), QStringLiteral("Statusfenster Shutdown aus"),
            u"automatisch " + name};
}

// After a pass that ran something, the shown set is selected again and the controls updated. A
// quiet pass only updates the controls.
const QStringList Restored = {QStringLiteral("wählen Manuell"), QStringLiteral("anzeigen")};

} // namespace

TEST(TBackupTimer, Pass)
{
    // A new set without a last backup, checked at 12:00:30, is past the look-back and waits. A
    // refused question turns automatic backups off and logs the manual notice; later sets still
    // run, but no shutdown follows. An accepted question turns automatic backups back on before
    // the run. With automatic backups off or the engine busy, the pass logs nothing, not even a
    // controls update, and a pending exit stays pending.
    const PassCase cases[] = {
        {.Name = "not yet due",
         .Sets = {Shown(), DueAtNoon("Mittag")},
         .Now = Encode(2026, 12, 7, 11, 59, 55),
         .Expected = {QStringLiteral("anzeigen")}},
        {.Name = "due on the first tick at noon",
         .Sets = {Shown(), DueAtNoon("Mittag")},
         .Now = Encode(2026, 12, 7, 12, 0, 0),
         .Expected = Ran(QStringLiteral("Mittag")) + Restored},
        {.Name = "a new set created after its time waits for tomorrow",
         .Sets = {Shown(), {.Name = QStringLiteral("Neu"), .Interval = DailyAt(12, 0)}},
         .Now = Encode(2026, 12, 7, 12, 0, 30),
         .Expected = {QStringLiteral("anzeigen")}},
        {.Name = "two due sets run in file order within one pass",
         .Sets = {Shown(), DueAtNoon("Erster"), DueAtNoon("Zweiter")},
         .Expected = Ran(QStringLiteral("Erster")) + Ran(QStringLiteral("Zweiter")) + Restored},
        {.Name = "readiness is that of the set examined, not of the one shown",
         .Sets = {{.Name = QStringLiteral("Manuell"), .HasSources = false},
                  DueAtNoon("Bereit"),
                  {.Name = QStringLiteral("OhneZiel"), .Interval = DailyAt(12, 0), .HasDest = false},
                  {.Name = QStringLiteral("OhneQuellen"), .Interval = DailyAt(12, 0), .HasSources = false}},
         .Expected = Ran(QStringLiteral("Bereit")) + Restored},
        {.Name = "a refused question switches to manual, later sets still run, no shutdown",
         .Sets = {Shown(),
                  {.Name = QStringLiteral("Fragen"), .Interval = DailyAt(12, 0), .Query = true},
                  DueAtNoon("Danach")},
         .AutoShutdown = true,
         .Answers = {pbCancel},
         .Expected = QStringList{QStringLiteral("wählen Fragen"), QStringLiteral("Timer aus"),
                                 QStringLiteral("Statusfenster Shutdown an"), QStringLiteral("Auto aus"),
                                 Question.arg(QStringLiteral("Fragen")), Manual, QStringLiteral("wählen Danach"),
                                 QStringLiteral("Timer aus"), QStringLiteral("Statusfenster Shutdown an"),
                                 QStringLiteral("automatisch Danach")} +
                     Restored,
         .AutoBackupAfter = false},
        {.Name = "an accepted question starts the set",
         .Sets = {Shown(), {.Name = QStringLiteral("Fragen"), .Interval = DailyAt(12, 0), .Query = true}},
         .Answers = {pbOK},
         .Expected = QStringList{QStringLiteral("wählen Fragen"), QStringLiteral("Timer aus"),
                                 QStringLiteral("Statusfenster Shutdown aus"), QStringLiteral("Auto aus"),
                                 Question.arg(QStringLiteral("Fragen")), QStringLiteral("Auto an"),
                                 QStringLiteral("automatisch Fragen")} +
                     Restored},
        {.Name = "automatic backups off: nothing runs, shutdown and exit wait",
         .Sets = {Shown(), DueAtNoon("Mittag")},
         .AutoBackup = false,
         .AutoShutdown = true,
         .ExitRequested = true,
         .Expected = {},
         .AutoBackupAfter = false,
         .ExitRequestedAfter = true},
        {.Name = "engine busy: the pass ends at once",
         .Sets = {Shown(), DueAtNoon("Mittag")},
         .Busy = true,
         .ExitRequested = true,
         .Expected = {},
         .ExitRequestedAfter = true},
        {.Name = "shutdown after a run, then the program ends",
         .Sets = {Shown(), DueAtNoon("Mittag")},
         .AutoShutdown = true,
         .ExitRequested = true,
         .Expected = QStringList{QStringLiteral("wählen Mittag"), QStringLiteral("Timer aus"),
                                 QStringLiteral("Statusfenster Shutdown an"), QStringLiteral("automatisch Mittag")} +
                     Restored + QStringList{QStringLiteral("Shutdown"), QStringLiteral("schließen")}},
        {.Name = "no shutdown when nothing ran",
         .Sets = {Shown(), DueAtNoon("Mittag")},
         .Now = Encode(2026, 12, 7, 11, 0),
         .AutoShutdown = true,
         .Expected = {QStringLiteral("anzeigen")}},
        {.Name = "no shutdown after a cancelled run",
         .Sets = {Shown(), DueAtNoon("Mittag")},
         .AutoShutdown = true,
         .CancelRuns = true,
         .Expected = QStringList{QStringLiteral("wählen Mittag"), QStringLiteral("Timer aus"),
                                 QStringLiteral("Statusfenster Shutdown an"), QStringLiteral("automatisch Mittag")} +
                     Restored},
        {.Name = "a failed shutdown is shown and the exit waits",
         .Sets = {Shown(), DueAtNoon("Mittag")},
         .AutoShutdown = true,
         .ExitRequested = true,
         .FailShutdown = true,
         .Expected = QStringList{QStringLiteral("wählen Mittag"), QStringLiteral("Timer aus"),
                                 QStringLiteral("Statusfenster Shutdown an"), QStringLiteral("automatisch Mittag")} +
                     Restored +
                     QStringList{QStringLiteral("Shutdown"), QStringLiteral("Fehler: Shutdown nicht möglich")},
         .ExitRequestedAfter = true},
        {.Name = "a pending exit ends the program after a quiet pass",
         .Sets = {Shown(), DueAtNoon("Mittag")},
         .Now = Encode(2026, 12, 7, 11, 0),
         .ExitRequested = true,
         .Expected = {QStringLiteral("anzeigen"), QStringLiteral("schließen")}},
        {.Name = "a set not run in the background shows the hidden window for its run",
         .Sets = {Shown(), {.Name = QStringLiteral("Sichtbar"), .Interval = DailyAt(12, 0), .Background = false}},
         .Expected = {QStringLiteral("wählen Sichtbar"), QStringLiteral("Timer aus"), QStringLiteral("zeigen"),
                      QStringLiteral("Statusfenster Shutdown aus"), QStringLiteral("automatisch Sichtbar"),
                      QStringLiteral("verbergen"), QStringLiteral("wählen Manuell"), QStringLiteral("anzeigen")}},
    };
    // Each case builds a fresh host, clock and engine, so no log or last backup carries over
    // between cases.
    for (const PassCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeClock clock;
        TFakeEngine engine;
        TRecordingHost host(clock, engine);
        WriteSets(host.File, c.Sets);
        host.File.SetAutoShutdown(c.AutoShutdown);
        host.Auto = c.AutoBackup;
        host.Prompts_.Answers = c.Answers;
        host.CancelRuns = c.CancelRuns;
        host.FailShutdown = c.FailShutdown;
        engine.IsBusy = c.Busy;
        clock.Value = c.Now;
        TBackupTimer timer(host, engine, clock);
        // Shutdown follows only a pass in which a run finished uncancelled and no question was
        // refused. A failed shutdown is logged as an error prompt and keeps the exit pending.
        // Otherwise a pending exit closes the window after the pass.
        timer.SetExitRequested(c.ExitRequested);

        // One call of TimerBackupTimer is one pass.
        timer.TimerBackupTimer();

        EXPECT_EQ(host.Log, c.Expected);
        EXPECT_EQ(host.Auto, c.AutoBackupAfter);
        EXPECT_EQ(timer.ExitRequested(), c.ExitRequestedAfter);
        // Whatever sets ran, the first written set is current again after the pass.
        EXPECT_EQ(host.File.CurrentSet(), c.Sets.front().Name);
    }
}

TEST(TBackupTimer, MissedOccurrencesRunOnceThenWaitForTheNext)
{
    TFakeClock clock;
    TFakeEngine engine;
    TRecordingHost host(clock, engine);
    WriteSets(
        host.File,
        {Shown(),
         {.Name = QStringLiteral("Mittag"), .Interval = DailyAt(12, 0), .LastBackup = Encode(2026, 12, 4, 12, 0, 3)}});
    // The last backup lies three days back, so the first occurrence after it is long past and due
    // at once.
    TBackupTimer timer(host, engine, clock);

    clock.Value = Encode(2026, 12, 7, 8, 15);
    // Three ticks five seconds apart run the missed occurrence only once. The first run's stored
    // last backup moves the next time forward, so the other ticks find nothing due.
    for (int tick = 0; tick < 3; ++tick) {
        timer.TimerBackupTimer();
        clock.Value += 5.0 / DateTime::SecondsPerDay;
    }
    EXPECT_EQ(host.Log.filter(QStringLiteral("automatisch")), QStringList{QStringLiteral("automatisch Mittag")});

    // The run finished at 08:15:03; its next time is today at noon, and after that run tomorrow at noon.
    clock.Value = Encode(2026, 12, 7, 12, 0, 0);
    host.Log.clear();
    for (int tick = 0; tick < 3; ++tick) {
        timer.TimerBackupTimer();
        clock.Value += 5.0 / DateTime::SecondsPerDay;
    }
    EXPECT_EQ(host.Log.filter(QStringLiteral("automatisch")), QStringList{QStringLiteral("automatisch Mittag")});
    // The noon run started at 12:00:00, and the host adds three seconds before storing it.
    EXPECT_EQ(DateTime::FormatTimestamp(host.File.LastBackupOf(QStringLiteral("Mittag"))),
              QStringLiteral("07.12.2026 12:00:03"));
}

TEST(TBackupTimer, RefusedQuestionKeepsLaterPassesQuiet)
{
    TFakeClock clock;
    TFakeEngine engine;
    TRecordingHost host(clock, engine);
    WriteSets(host.File, {Shown(), {.Name = QStringLiteral("Fragen"), .Interval = DailyAt(12, 0), .Query = true}});
    host.Prompts_.Answers = {pbCancel};
    clock.Value = Encode(2026, 12, 7, 12, 0, 2);
    TBackupTimer timer(host, engine, clock);

    // The refused question switches automatic backups off.
    timer.TimerBackupTimer();
    host.Log.clear();
    clock.Value += 5.0 / DateTime::SecondsPerDay;
    // With automatic backups off, the second pass does nothing, so the question is not asked again
    // and the log stays empty.
    timer.TimerBackupTimer();

    EXPECT_FALSE(host.Auto);
    EXPECT_TRUE(host.Log.isEmpty()) << host.Log.join(u'|').toStdString();
}
