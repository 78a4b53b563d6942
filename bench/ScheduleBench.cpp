// What the 5-second scheduling pass costs: the next-occurrence computation alone, and a whole pass over a
// settings file of 100 sets, none of them due.
#include "QtBenchmarkMain.h"
#include "platform/TClock.h"
#include "platform/TUserPrompts.h"
#include "schedule/IntervalModel.h"
#include "schedule/TArchiveEngineState.h"
#include "schedule/TBackupTimer.h"
#include "schedule/TSchedulerHost.h"
#include "settings/TBackupFile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The number of sets PassOverHundredSets writes, and the per-pass count that the per_set counter
// divides the time by.
constexpr int SetCount = 100;

// Monday to Friday, 09:00 to 17:00, every 30 minutes.
TInterval OfficeHours()
{
    TInterval interval;
    interval.IntervalType = itHourly;
    interval.HourlyDays = 0x3E;
    interval.Time = DateTime::EncodeTime(9, 0);
    interval.EndTime = DateTime::EncodeTime(17, 0);
    interval.Step = DateTime::EncodeTime(0, 30);
    return interval;
}

// Valid, but no weekday at all is chosen (only the unused eighth bit): the search runs the whole 1000 days.
TInterval NeverMatching()
{
    TInterval interval = OfficeHours();
    interval.HourlyDays = 0x80;
    return interval;
}

// Saturday evening: the next office-hours occurrence is Monday morning, 2,280 minutes ahead.
TDateTime SaturdayEvening()
{
    return DateTime::Encode(2026, 12, 12, 19, 0);
}

void NextIntervalTimeHourly(benchmark::State &state)
{
    // A range of 0 times the office-hours search, and any other value times the search that finds
    // nothing.
    const TInterval interval = state.range(0) ? NeverMatching() : OfficeHours();
    for (auto _ : state) {
        // A std::exception thrown by NextIntervalTime ends only this iteration, so the timing also
        // covers searches that end by throwing.
        try {
            benchmark::DoNotOptimize(NextIntervalTime(interval, SaturdayEvening()));
        } catch (const std::exception &) {
        }
    }
}
BENCHMARK(NextIntervalTimeHourly)->ArgName("never")->Arg(0)->Arg(1);

// A host whose setters do nothing and which reports automatic backup on and a hidden window.
// RunBackup aborts, so the benchmark stops at once if a pass ever decides that a set is due.
class TQuietHost final : public TSchedulerHost
{
public:
    TBackupFile File;
    TSilentPrompts Silent;
    TCustomBackupFile &BackupFile() override { return File; }
    TUserPrompts &Prompts() override { return Silent; }
    bool AutoBackup() const override { return true; }
    void SetAutoBackup(bool) override {}
    void SetTimerEnabled(bool) override {}
    bool Hidden() const override { return true; }
    void SetHidden(bool) override {}
    void RunBackup(bool) override { std::abort(); }
    void ShutdownWindows() override {}
    void CloseMainWindow() override {}
};

// An engine that reports itself as neither busy nor cancelled.
class TIdleEngine final : public TArchiveEngineState
{
public:
    bool Busy() const override { return false; }
    bool Cancelled() const override { return false; }
};

// The clock always returns the same Saturday evening, so every pass sees the same moment and the
// same result.
class TFixedClock final : public TClock
{
public:
    TDateTime Now() const override { return SaturdayEvening(); }
};

void PassOverHundredSets(benchmark::State &state)
{
    QTemporaryDir dir;
    TQuietHost host;
    host.File.SetFileName(dir.filePath(QStringLiteral("Backup.ini")));
    for (int i = 0; i < SetCount; ++i) {
        host.File.SelectSet(QStringLiteral("Satz %1").arg(i, 3, 10, QLatin1Char('0')));
        host.File.SetSourceList({QStringLiteral("/home/anna/Dokumente/"), QStringLiteral("/home/anna/Bilder/")});
        host.File.SetDestDir(QStringLiteral("/media/sicherung"));
        host.File.SetInterval(state.range(0) ? NeverMatching() : OfficeHours());
        // Every set gets the same last-backup time, which is earlier than the fixed clock's
        // moment.
        host.File.SetLastBackup(DateTime::Encode(2026, 12, 11, 17, 0, 4));
    }
    host.File.SelectSet(QStringLiteral("Satz 000"));
    const TIdleEngine engine;
    const TFixedClock clock;
    TBackupTimer timer(host, engine, clock);
    // Each iteration is one whole TimerBackupTimer pass over all SetCount sets.
    for (auto _ : state)
        timer.TimerBackupTimer();
    // kIsIterationInvariantRate turns SetCount per iteration into sets per second, and kInvert
    // turns that into seconds per set. For example, a 2 ms pass over 100 sets shows 20 µs per set.
    state.counters["per_set"] =
        benchmark::Counter(SetCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PassOverHundredSets)->ArgName("never")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksWithQt(argc, argv);
}
