#pragma once

#include "engine/zip/TZipEncryption.h"
#include "engine/zip/TZipFileSpecs.h"
#include "engine/zip/TZipSourceObserver.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TZipAesKeyStore;
class QFile;

// A file read and compressed ahead by the workers: the bytes as they go into the archive and what libzip must know.
// The bytes are in memory (Data) or, for a large file, in a spill file (SpillPath, CompSize bytes).
struct TZipPackedFile
{
    TZipSourceFile File;
    QByteArray Data; // deflated, or the file's bytes when storing is better
    QString SpillPath;
    qint64 CompSize = 0;
    bool Deflated = false;
    // Data hold the whole encrypted entry: the header, and with AES the authentication code after the data (large
    // files are encrypted as they are written).
    bool Encrypted = false;
    quint32 Crc = 0;
    qint64 Read = 0; // bytes read from the file
    TZipSourceObserver::TOutcome Outcome = TZipSourceObserver::Stored;
    QString Reason;
};

// Worker threads (one per core) that read and compress files ahead of the archive writer, in archive order, holding
// at most a memory budget of read and compressed data. Small files are compressed whole (libdeflate); a large one is
// cut into blocks that the workers compress at once with zlib, each primed with the end of the block before and
// flushed to a byte boundary, so that the blocks joined form one Deflate stream. The writer releases each file once
// it is written.
class TZipWorkerPool
{
public:
    // Files up to this size are read whole into memory and compressed at once.
    static constexpr qint64 WholeFileLimit = 16 * 1024 * 1024;
    static constexpr qint64 BlockSize = 4 * 1024 * 1024;

    // spillFolder holds the compressed data of large files until they are written. With a password, whole files
    // are encrypted by the workers too; the spilled data of large files are left to the writer.
    TZipWorkerPool(int level, int threads, qint64 memoryBudget, QString spillFolder, QByteArray password = {},
                   TZipEncryption encryption = TZipEncryption::Traditional);
    ~TZipWorkerPool();
    TZipWorkerPool(const TZipWorkerPool &) = delete;
    TZipWorkerPool &operator=(const TZipWorkerPool &) = delete;

    // Queues a file, before or after Start; returns its number. Close() says that no more will come.
    int Add(const TZipSourceFile &file);
    // Room for this many files, when their number is known ahead.
    void Reserve(std::size_t files);
    void Close();
    // Starts the workers (once; later calls do nothing).
    void Start();
    const QByteArray &Password() const { return FPassword; }
    TZipEncryption Encryption() const { return FEncryption; }
    // Where the keys of AES entries are kept for the archive's test (before Start; none by default).
    void KeepAesKeys(TZipAesKeyStore *keys) { FAesKeys = keys; }
    TZipAesKeyStore *AesKeys() const { return FAesKeys; }
    // File number i, until it is released.
    const TZipSourceFile &File(int i) const;
    // Waits for file number i; idle is called about every 50 ms and returns false to give up (cancel).
    // Returns nullptr when given up. The result lives until file i is released.
    const TZipPackedFile *Wait(int i, const std::function<bool()> &idle);
    // The writer is done with file number i: its state is freed (once its work is done).
    void Release(int i);
    void Stop();

private:
    struct TBlock
    {
        QByteArray Data;
        quint32 Crc = 0;
        qint64 Read = 0;
        bool Short = false;
        QString Error;
    };
    struct TFileState
    {
        TZipPackedFile Packed;
        bool Done = false;
        bool Released = false;
        bool Abandoned = false;
        qint64 Cost = 0; // held until released (whole files)
        // Large files: blocks done out of order wait here until those before them are in the spill file.
        int Blocks = 0;
        int BlocksWritten = 0;
        std::map<int, TBlock> Waiting;
        std::unique_ptr<QFile> Spill;
    };
    struct TTask
    {
        int File = 0;
        int Block = -1; // -1: the whole file
        qint64 Cost = 0;
    };
    TFileState &StateOf(int i) const;
    void Work();
    static QByteArray ReadWhole(TZipPackedFile &packed);
    void PackWhole(TZipPackedFile &packed, void *compressor) const;
    TBlock PackBlock(const TZipSourceFile &file, int block, int blocks) const;
    void StoreBlock(TFileState &state, int block, TBlock &&result);

    int FLevel;
    int FThreads;
    qint64 FBudget;
    QString FSpillFolder;
    QByteArray FPassword;
    TZipEncryption FEncryption;
    TZipAesKeyStore *FAesKeys = nullptr;
    std::vector<std::unique_ptr<TFileState>> FFiles;
    std::vector<TTask> FTasks;
    std::vector<std::thread> FWorkers;
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::size_t FNext = 0;
    qint64 FInFlight = 0;
    bool FStop = false;
    bool FClosed = false;
};
