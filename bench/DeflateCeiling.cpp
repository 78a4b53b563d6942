// The speed limit of Deflate on this machine: every file of a folder tree read whole and compressed with libdeflate
// at one level on N threads, nothing written. A ZIP tool cannot be faster than this plus its own writing and testing.
//
//   DeflateCeiling FOLDER [--level N] [--threads N]

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <libdeflate.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: DeflateCeiling FOLDER [--level N] [--threads N]\n");
        return 2;
    }
    int level = 5;
    int threads = 2;
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--level"))
            level = args[++i].toInt();
        else if (args[i] == QLatin1String("--threads"))
            threads = args[++i].toInt();
    }
    QStringList files;
    QDirIterator it(args[0], QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();

    QElapsedTimer timer;
    timer.start();
    std::atomic<qsizetype> next{0};
    std::atomic<qint64> in{0};
    std::atomic<qint64> out{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            libdeflate_compressor *compressor = libdeflate_alloc_compressor(level);
            QByteArray packed;
            for (qsizetype i = next++; i < files.size(); i = next++) {
                QFile file(files[i]);
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray data = file.readAll();
                const auto length = static_cast<std::size_t>(data.size());
                packed.resize(static_cast<qsizetype>(libdeflate_deflate_compress_bound(compressor, length)));
                const std::size_t size = libdeflate_deflate_compress(
                    compressor, data.constData(), length, packed.data(), static_cast<std::size_t>(packed.size()));
                in += data.size();
                out += static_cast<qint64>(size == 0 || size > length ? length : size);
            }
            libdeflate_free_compressor(compressor);
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    std::printf("ceiling %.2f files %lld in %lld out %lld\n", static_cast<double>(timer.nsecsElapsed()) / 1e9,
                static_cast<long long>(files.size()), static_cast<long long>(in.load()),
                static_cast<long long>(out.load()));
    return 0;
}
