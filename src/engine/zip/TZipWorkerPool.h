#pragma once

#include "engine/zip/TZipFileSpecs.h"
#include "engine/zip/TZipSourceObserver.h"

#include <QByteArray>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A file read and compressed ahead by a worker: the bytes as they go into the archive and what libzip must know.
struct TZipPackedFile
{
    TZipSourceFile File;
    QByteArray Data; // deflated, or the file's bytes when storing is better
    bool Deflated = false;
    quint32 Crc = 0;
    qint64 Read = 0; // bytes read from the file
    TZipSourceObserver::TOutcome Outcome = TZipSourceObserver::Stored;
    QString Reason;
};

// Worker threads (one per core) that read and deflate whole files ahead of the archive writer, in archive order,
// holding at most a memory budget of read and compressed data; the writer releases each file once written.
class TZipWorkerPool
{
public:
    // Files up to this size are read whole into memory and compressed at once.
    static constexpr qint64 WholeFileLimit = 16 * 1024 * 1024;

    TZipWorkerPool(int level, int threads, qint64 memoryBudget);
    ~TZipWorkerPool();
    TZipWorkerPool(const TZipWorkerPool &) = delete;
    TZipWorkerPool &operator=(const TZipWorkerPool &) = delete;

    // Queues a file (before Start); returns its number.
    int Add(const TZipSourceFile &file);
    void Start();
    const TZipSourceFile &File(int i) const { return FJobs[static_cast<std::size_t>(i)]->Packed.File; }
    // Waits for file number i; idle is called about every 50 ms and returns false to give up (cancel).
    // Returns nullptr when given up.
    const TZipPackedFile *Wait(int i, const std::function<bool()> &idle);
    // The writer is done with file number i.
    void Release(int i);
    void Stop();

private:
    struct TJob
    {
        TZipPackedFile Packed;
        bool Done = false;
        bool Released = false;
        qint64 Cost = 0;
    };
    void Work();
    void Pack(TZipPackedFile &packed, void *compressor) const;

    int FLevel;
    int FThreads;
    qint64 FBudget;
    std::vector<std::unique_ptr<TJob>> FJobs;
    std::vector<std::thread> FWorkers;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::size_t FNext = 0;
    qint64 FInFlight = 0;
    bool FStop = false;
};
