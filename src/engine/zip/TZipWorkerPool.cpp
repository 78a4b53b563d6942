#include "engine/zip/TZipWorkerPool.h"

#include <QFile>

#include <libdeflate.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TZipWorkerPool::TZipWorkerPool(int level, int threads, qint64 memoryBudget)
    : FLevel(level)
    , FThreads(std::max(1, threads))
    , FBudget(memoryBudget)
{}

TZipWorkerPool::~TZipWorkerPool()
{
    Stop();
}

int TZipWorkerPool::Add(const TZipSourceFile &file)
{
    auto job = std::make_unique<TJob>();
    job->Packed.File = file;
    // The file and its compressed copy are in memory at once while it is packed.
    job->Cost = 2 * file.Size + 4096;
    FJobs.push_back(std::move(job));
    return static_cast<int>(FJobs.size() - 1);
}

void TZipWorkerPool::Start()
{
    for (int i = 0; i < FThreads; ++i)
        FWorkers.emplace_back([this] { Work(); });
}

void TZipWorkerPool::Stop()
{
    {
        std::lock_guard guard(FLock);
        FStop = true;
    }
    FChanged.notify_all();
    for (std::thread &worker : FWorkers)
        worker.join();
    FWorkers.clear();
}

const TZipPackedFile *TZipWorkerPool::Wait(int i, const std::function<bool()> &idle)
{
    TJob &job = *FJobs[static_cast<std::size_t>(i)];
    std::unique_lock guard(FLock);
    while (!job.Done) {
        if (FStop)
            return nullptr;
        if (FChanged.wait_for(guard, std::chrono::milliseconds(50), [&] { return job.Done; }))
            break;
        guard.unlock();
        const bool goOn = idle();
        guard.lock();
        if (!goOn)
            return nullptr;
    }
    return &job.Packed;
}

void TZipWorkerPool::Release(int i)
{
    TJob &job = *FJobs[static_cast<std::size_t>(i)];
    {
        std::lock_guard guard(FLock);
        if (job.Released || !job.Done)
            return;
        job.Released = true;
        job.Packed.Data = QByteArray();
        FInFlight -= job.Cost;
    }
    FChanged.notify_all();
}

void TZipWorkerPool::Work()
{
    libdeflate_compressor *compressor = FLevel > 0 ? libdeflate_alloc_compressor(FLevel) : nullptr;
    for (;;) {
        TJob *job = nullptr;
        {
            std::unique_lock guard(FLock);
            // Files are taken strictly in archive order, so the one the writer needs next is never kept waiting
            // by files behind it.
            FChanged.wait(guard, [&] {
                return FStop || FNext >= FJobs.size() || FInFlight == 0 || FInFlight + FJobs[FNext]->Cost <= FBudget;
            });
            if (FStop || FNext >= FJobs.size())
                break;
            job = FJobs[FNext++].get();
            FInFlight += job->Cost;
        }
        Pack(job->Packed, compressor);
        {
            std::lock_guard guard(FLock);
            job->Done = true;
        }
        FChanged.notify_all();
    }
    if (compressor != nullptr)
        libdeflate_free_compressor(compressor);
}

void TZipWorkerPool::Pack(TZipPackedFile &packed, void *compressorHandle) const
{
    auto *compressor = static_cast<libdeflate_compressor *>(compressorHandle);
    const int handle = ::open(QFile::encodeName(packed.File.Path).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        packed.Outcome = TZipSourceObserver::Failed;
        packed.Reason = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Read to the end, whatever the size was when the file was found: a file that changed is stored as read.
    QByteArray input;
    input.resize(static_cast<qsizetype>(packed.File.Size) + 1);
    qint64 got = 0;
    for (;;) {
        if (got == input.size())
            input.resize(input.size() + 1024 * 1024);
        const ssize_t n = ::read(handle, input.data() + got, static_cast<std::size_t>(input.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            packed.Outcome = TZipSourceObserver::Failed;
            packed.Reason = QString::fromLocal8Bit(std::strerror(errno));
            ::close(handle);
            return;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(handle);
    input.resize(static_cast<qsizetype>(got));
    packed.Read = got;
    if (got != packed.File.Size)
        packed.Outcome = TZipSourceObserver::SizeChanged;
    packed.Crc = static_cast<quint32>(libdeflate_crc32(0, input.constData(), static_cast<std::size_t>(got)));

    if (compressor != nullptr && got > 0) {
        QByteArray output;
        output.resize(
            static_cast<qsizetype>(libdeflate_deflate_compress_bound(compressor, static_cast<std::size_t>(got))));
        const std::size_t size =
            libdeflate_deflate_compress(compressor, input.constData(), static_cast<std::size_t>(got), output.data(),
                                        static_cast<std::size_t>(output.size()));
        // Already compressed content is stored: deflating it would only make it larger.
        if (size > 0 && static_cast<qint64>(size) < got) {
            output.resize(static_cast<qsizetype>(size));
            packed.Data = std::move(output);
            packed.Deflated = true;
            return;
        }
    }
    packed.Data = std::move(input);
}
