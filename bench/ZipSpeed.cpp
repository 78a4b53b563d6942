// Times the zip component on a folder tree the way a backup drives it: one wildcard file specification per folder,
// an add (new or update) followed by the test of the archive. Prints the times in seconds and the archive size.
//
//   ZipSpeed FOLDER ARCHIVE [--level N] [--password TEXT] [--aes] [--update] [--temp FOLDER] [--test-only]
//
// --test-only tests ARCHIVE as it is, without adding (FOLDER is then ignored).

#include "engine/zip/TZipMaster.h"
#include "platform/LocalTimeZone.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <sys/resource.h>

namespace {

// User and system seconds of the whole process so far.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char **argv)
{
    LocalTimeZone::Pin();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: ZipSpeed FOLDER ARCHIVE [--level N] [--password TEXT] [--aes] [--update] "
                             "[--temp FOLDER] [--test-only]\n");
        return 2;
    }
    TZipMaster zip;
    const QString folder = QFileInfo(args[0]).absoluteFilePath();
    zip.ZipFileName = args[1];
    zip.AddOptions = AddDirNames | AddHiddenFiles;
    zip.AddCompLevel = 5;
    bool testOnly = false;
    for (qsizetype i = 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--level") && i + 1 < args.size())
            zip.AddCompLevel = args[++i].toInt();
        else if (args[i] == QLatin1String("--password") && i + 1 < args.size())
            zip.Password = args[++i];
        else if (args[i] == QLatin1String("--temp") && i + 1 < args.size())
            zip.TempDir = args[++i];
        else if (args[i] == QLatin1String("--aes"))
            zip.Encryption = TZipEncryption::Aes256;
        else if (args[i] == QLatin1String("--test-only"))
            testOnly = true;
        else if (args[i] == QLatin1String("--update"))
            zip.AddOptions |= AddUpdate;
    }
    if (!zip.Password.isEmpty())
        zip.AddOptions |= AddEncrypt;

    zip.FSpecArgs << folder + QStringLiteral("/*.*");
    QDirIterator dirs(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (dirs.hasNext())
        zip.FSpecArgs << dirs.next() + QStringLiteral("/*.*");

    qint64 files = 0;
    int errors = 0;
    zip.OnProgress = [&](TZipProgressKind kind, const QString &, qint64) {
        if (kind == TZipProgressKind::NewFile)
            ++files;
    };
    zip.OnMessage = [&](int code, const QString &text) {
        if (code > 0) {
            ++errors;
            std::fprintf(stderr, "%d %s\n", code, qPrintable(text));
        }
    };
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = CpuSeconds();
    if (!testOnly)
        zip.Add();
    const double add = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double cpuAdd = CpuSeconds();
    const qint64 compressed = files;
    files = 0;
    timer.restart();
    zip.Test();
    const double test = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double cpuTest = CpuSeconds() - cpuAdd;
    std::printf("add %.2f test %.2f cpu add %.2f cpu test %.2f compressed %lld tested %lld size %lld errors %d\n", add,
                test, cpuAdd - cpuStart, cpuTest, static_cast<long long>(compressed), static_cast<long long>(files),
                static_cast<long long>(QFileInfo(zip.ZipFileName).size()), errors);
    return errors == 0 ? 0 : 1;
}
