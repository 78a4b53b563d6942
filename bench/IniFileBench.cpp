// Cost of one property read and one property write on a settings file of 100 sets with long source lists.
// Every operation re-reads (and a write rewrites) the whole file, so this is the price of keeping nothing cached.
#include "QtBenchmarkMain.h"
#include "settings/TBackupFile.h"
#include "settings/TIniFileStrings.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds a settings file in a temporary folder with 100 sets named "Satz 0" to "Satz 99", each
// with the same list of sourcesPerSet sources. It then selects "Satz 50", so the measured
// operations address a set in the middle of the file. Dir is declared before File, so the folder
// exists before File is constructed and outlives it.
struct TSettingsFixture
{
    QTemporaryDir Dir;
    TBackupFile File;

    explicit TSettingsFixture(int sourcesPerSet)
    {
        const QString path = Dir.filePath(QStringLiteral("Backup.ini"));
        File.SetFileName(path);
        QStringList sources;
        for (int i = 0; i < sourcesPerSet; ++i)
            sources.append(QStringLiteral("/home/anna/Dokumente/Projekte/Ordner %1/").arg(i));
        for (int set = 0; set < 100; ++set) {
            File.SelectSet(QStringLiteral("Satz %1").arg(set));
            File.SetDestDir(QStringLiteral("/srv/sicherung/%1").arg(set));
            File.SetInterval(NewIntervalTemplate());
            File.SetSourceList(sources);
        }
        File.SelectSet(QStringLiteral("Satz 50"));
    }
};

void ReadProperty(benchmark::State &state)
{
    TSettingsFixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.File.MaxCount());
    // The file size that this argument produced, so the 10- and 200-source timings can be set
    // against the bytes each operation must re-read.
    state.counters["file_bytes"] = static_cast<double>(QFileInfo(fixture.File.FileName()).size());
}

void WriteProperty(benchmark::State &state)
{
    TSettingsFixture fixture(static_cast<int>(state.range(0)));
    int value = 0;
    for (auto _ : state)
        fixture.File.SetMaxCount(++value % 50 + 1);
    state.counters["file_bytes"] = static_cast<double>(QFileInfo(fixture.File.FileName()).size());
}

void ReadSourceList(benchmark::State &state)
{
    TSettingsFixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.File.SourceList());
}

} // namespace

BENCHMARK(ReadProperty)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteProperty)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);
// The source-list read is measured only with the long lists of 200 entries.
BENCHMARK(ReadSourceList)->Arg(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return RunBenchmarksWithQt(argc, argv);
}
