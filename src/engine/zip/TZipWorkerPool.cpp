/*
 * Worker threads take tasks from FTasks strictly in order under FLock, and each task's cost is
 * counted in FInFlight against FBudget. A file up to WholeFileLimit, or any file at level 0, is
 * read whole, compressed with libdeflate or stored, encrypted if a password is set, and then
 * marked Done. A larger file is cut into 4 MB blocks that zlib compresses in parallel, each primed
 * with up to 32 KB before it, and StoreBlock appends them in order to a spill file. The writer
 * calls Wait for each file and Release after writing it. Every change of state is signalled on
 * FChanged.
 */
#include "engine/zip/TZipWorkerPool.h"

#include "engine/zip/TZipAesCipher.h"
#include "engine/zip/TZipCrypto.h"
#include "engine/zip/TZipWorkFolder.h"
#include "platform/TRunPriority.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <libdeflate.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The window a Deflate block may refer back into.
constexpr qint64 Window = 32 * 1024;

// Closes a file handle on every way out.
struct THandle
{
    int Fd = -1;
    ~THandle()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

// Reads up to length bytes at offset; -1 on error (errno set).
qint64 ReadAt(int fd, char *buffer, qint64 length, qint64 offset)
{
    // pread may return fewer bytes than asked, so this loops; a return of 0 is end of file, so the
    // result is short of length only there.
    qint64 got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, buffer + got, static_cast<std::size_t>(length - got), offset + got);
        // An interrupted read is retried at the same position.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Wraps bytes in stored Deflate blocks, five bytes per 64 KB: data that would not shrink keeps the Deflate method,
// so libzip copies it as it is instead of compressing it once more on the writing thread.
QByteArray DeflateStored(const char *data, qint64 length)
{
    // 65535 is the largest value the 16-bit LEN field of a stored block can hold.
    constexpr qint64 MaxBlock = 65535;
    // There is at least one block, so empty input still yields one valid final block. For example,
    // 150000 bytes gives 3 blocks of 65535, 65535 and 18930 bytes.
    const qint64 blocks = std::max<qint64>(1, (length + MaxBlock - 1) / MaxBlock);
    QByteArray out;
    out.reserve(static_cast<qsizetype>(length + 5 * blocks));
    qint64 at = 0;
    for (qint64 b = 0; b < blocks; ++b) {
        const auto n = static_cast<quint16>(std::min(MaxBlock, length - at));
        const auto inverse = static_cast<quint16>(~n);
        // The first header byte has the final-block bit set only on the last block, with block
        // type 00 (stored). LEN and its one's complement NLEN follow, both little-endian.
        const char head[5] = {static_cast<char>(b == blocks - 1 ? 1 : 0), static_cast<char>(n & 0xFF),
                              static_cast<char>(n >> 8), static_cast<char>(inverse & 0xFF),
                              static_cast<char>(inverse >> 8)};
        out.append(head, 5);
        if (n > 0)
            out.append(data + at, n);
        at += n;
    }
    return out;
}

} // namespace

// At least one worker is kept, even when threads is zero or negative.
TZipWorkerPool::TZipWorkerPool(int level, int threads, qint64 memoryBudget, QString spillFolder, QByteArray password,
                               TZipEncryption encryption)
    : FLevel(level)
    , FThreads(std::max(1, threads))
    , FBudget(memoryBudget)
    , FSpillFolder(std::move(spillFolder))
    , FPassword(std::move(password))
    , FEncryption(encryption)
{}

TZipWorkerPool::~TZipWorkerPool()
{
    // Workers are joined first, so none is still writing a spill file when the spill files are
    // removed; states already released are null and are skipped.
    Stop();
    for (auto &state : FFiles)
        if (state && state->Spill)
            state->Spill->remove();
}

int TZipWorkerPool::Add(const TZipSourceFile &file)
{
    std::unique_lock guard(FLock);
    auto state = std::make_unique<TFileState>();
    state->Packed.File = file;
    const int index = static_cast<int>(FFiles.size());
    // Level 0 only stores, so every file is then read whole, whatever its size.
    if (file.Size <= WholeFileLimit || FLevel == 0) {
        // The file and its compressed copy are in memory at once while it is packed.
        state->Cost = 2 * file.Size + 4096;
        FTasks.push_back({index, -1, state->Cost});
    } else {
        // Rounded up: a 17 MB file gives 5 blocks, the last holding 1 MB. Each block task pays for
        // input, output and the 32 KB window, and returns its cost as soon as it is stored.
        state->Blocks = static_cast<int>((file.Size + BlockSize - 1) / BlockSize);
        for (int b = 0; b < state->Blocks; ++b)
            FTasks.push_back({index, b, 2 * BlockSize + Window + 4096});
    }
    FFiles.push_back(std::move(state));
    // The lock is dropped before notifying, so woken workers need not wait for it.
    guard.unlock();
    FChanged.notify_all();
    return index;
}

void TZipWorkerPool::Reserve(std::size_t files)
{
    std::lock_guard guard(FLock);
    FFiles.reserve(files);
    // One task is reserved per file; large files add more as they come.
    FTasks.reserve(files);
}

void TZipWorkerPool::Close()
{
    {
        std::lock_guard guard(FLock);
        FClosed = true;
    }
    FChanged.notify_all();
}

const TZipSourceFile &TZipWorkerPool::File(int i) const
{
    std::lock_guard guard(FLock);
    // The reference stays valid after the lock is dropped: each state sits behind a unique_ptr, so
    // growing FFiles does not move it. It dangles once the file is released.
    return FFiles[static_cast<std::size_t>(i)]->Packed.File;
}

TZipWorkerPool::TFileState &TZipWorkerPool::StateOf(int i) const
{
    std::lock_guard guard(FLock);
    return *FFiles[static_cast<std::size_t>(i)];
}

void TZipWorkerPool::Start()
{
    if (!FWorkers.empty())
        return;
    for (int i = 0; i < FThreads; ++i)
        FWorkers.push_back(TRunPriority::Start([this] { Work(); }));
}

void TZipWorkerPool::Stop()
{
    {
        std::lock_guard guard(FLock);
        // FStop is set under the lock, so both waiting workers and Wait see it. Each worker
        // finishes the task it holds before its join returns, and a second Stop joins nothing.
        FStop = true;
    }
    FChanged.notify_all();
    for (std::thread &worker : FWorkers)
        worker.join();
    FWorkers.clear();
}

const TZipPackedFile *TZipWorkerPool::Wait(int i, const std::function<bool()> &idle)
{
    // StateOf takes the lock and drops it again; the reference it returns survives that.
    TFileState &state = StateOf(i);
    std::unique_lock guard(FLock);
    while (!state.Done) {
        if (FStop)
            return nullptr;
        // The predicate also catches a Done that was set between the loop check and the wait, so
        // no notification is missed.
        if (FChanged.wait_for(guard, std::chrono::milliseconds(50), [&] { return state.Done; }))
            break;
        // The lock is dropped while idle runs, so idle can call pool methods that take FLock
        // without a deadlock.
        guard.unlock();
        const bool goOn = idle();
        guard.lock();
        if (!goOn)
            return nullptr;
    }
    return &state.Packed;
}

void TZipWorkerPool::Release(int i)
{
    std::unique_ptr<TFileState> finished;
    {
        std::lock_guard guard(FLock);
        std::unique_ptr<TFileState> &slot = FFiles[static_cast<std::size_t>(i)];
        if (!slot)
            return;
        TFileState &state = *slot;
        // A file still being packed is only marked here; the worker that finishes it calls Release
        // again. A call after the release finds a null slot and returns.
        if (!state.Done)
            state.Abandoned = true; // an entry libzip will never read: released once its work is done
        if (state.Released || !state.Done)
            return;
        state.Released = true;
        // Gives the whole-file cost back to the budget. States of block files keep Cost 0, since
        // their blocks were paid back one by one.
        FInFlight -= state.Cost;
        if (state.Spill)
            state.Spill->remove();
        // Nothing of a written file is needed any more: with hundreds of thousands of files its state would
        // otherwise outweigh everything else the run holds. Freed outside the lock.
        finished = std::move(slot);
    }
    // Wakes workers that the budget held back.
    FChanged.notify_all();
}

void TZipWorkerPool::Work()
{
    // Each worker owns one libdeflate compressor for its whole life. At level 0 it has none, and
    // files are stored as read.
    libdeflate_compressor *compressor = FLevel > 0 ? libdeflate_alloc_compressor(FLevel) : nullptr;
    for (;;) {
        TTask task;
        TFileState *current = nullptr;
        {
            std::unique_lock guard(FLock);
            // Work is taken strictly in archive order, so what the writer needs next is never kept waiting by
            // what comes behind it. Files may still be coming in while the first ones are packed.
            FChanged.wait(guard, [&] {
                if (FStop)
                    return true;
                if (FNext >= FTasks.size())
                    return FClosed;
                // A task that alone exceeds the budget still runs when nothing else is in flight,
                // so an oversized file cannot stall the queue.
                return FInFlight == 0 || FInFlight + FTasks[FNext].Cost <= FBudget;
            });
            // Reached when stopping, or when the queue is closed and fully handed out.
            if (FStop || FNext >= FTasks.size())
                break;
            task = FTasks[FNext++];
            FInFlight += task.Cost;
            current = FFiles[static_cast<std::size_t>(task.File)].get();
        }
        TFileState &state = *current;
        if (task.Block < 0) {
            // The whole file's cost stays in FInFlight until Release.
            PackWhole(state.Packed, compressor);
            bool abandoned;
            {
                std::lock_guard guard(FLock);
                state.Done = true;
                abandoned = state.Abandoned;
            }
            // The writer gave up on this file while it was being packed, so it is released here;
            // otherwise its cost would never be returned.
            if (abandoned)
                Release(task.File);
        } else {
            // The block is read and compressed without the lock; only its result is stored under
            // it.
            TBlock block = PackBlock(state.Packed.File, task.Block, state.Blocks);
            std::lock_guard guard(FLock);
            FInFlight -= task.Cost;
            StoreBlock(state, task.Block, std::move(block));
        }
        FChanged.notify_all();
    }
    if (compressor != nullptr)
        libdeflate_free_compressor(compressor);
}

QByteArray TZipWorkerPool::ReadWhole(TZipPackedFile &packed)
{
    const auto fail = [&packed] {
        packed.Outcome = TZipSourceObserver::Failed;
        packed.Reason = QString::fromLocal8Bit(std::strerror(errno));
        return QByteArray();
    };
    THandle handle{::open(QFile::encodeName(packed.File.Path).constData(), O_RDONLY | O_CLOEXEC)};
    if (handle.Fd < 0)
        return fail();
    // Read to the end, whatever the size was when the file was found: a file that changed is stored as read.
    QByteArray input;
    // The buffer is one byte larger than the expected size, so reading exactly Size bytes leaves
    // it not full and ends the loop. For example, with Size 100 the buffer has 101 bytes; if 101
    // are read, the file grew, the buffer grows by 1 MB and reading goes on.
    input.resize(static_cast<qsizetype>(packed.File.Size) + 1);
    qint64 got = 0;
    for (;;) {
        if (got == input.size())
            input.resize(input.size() + 1024 * 1024);
        const qint64 n = ReadAt(handle.Fd, input.data() + got, input.size() - got, got);
        if (n < 0)
            return fail();
        got += n;
        if (got < input.size())
            break;
    }
    input.resize(static_cast<qsizetype>(got));
    packed.Read = got;
    // Either a shorter or a longer file counts as SizeChanged.
    if (got != packed.File.Size)
        packed.Outcome = TZipSourceObserver::SizeChanged;
    return input;
}

void TZipWorkerPool::PackWhole(TZipPackedFile &packed, void *compressorHandle) const
{
    auto *compressor = static_cast<libdeflate_compressor *>(compressorHandle);
    // A file that cannot be read still becomes a well-formed (empty) entry; it is taken out of the archive later.
    QByteArray input = ReadWhole(packed);
    const auto length = static_cast<std::size_t>(input.size());
    // The CRC covers the bytes actually read, not the expected size.
    packed.Crc = static_cast<quint32>(libdeflate_crc32(0, input.constData(), length));
    if (compressor != nullptr) {
        QByteArray output;
        output.resize(static_cast<qsizetype>(libdeflate_deflate_compress_bound(compressor, length)));
        // Empty input skips the compressor and falls through to stored blocks, which gives a
        // single 5-byte empty final block.
        const std::size_t size = length == 0
                                     ? 0
                                     : libdeflate_deflate_compress(compressor, input.constData(), length, output.data(),
                                                                   static_cast<std::size_t>(output.size()));
        // Already compressed content goes in stored blocks: deflating it would only make it larger.
        if (size > 0 && size < length) {
            output.resize(static_cast<qsizetype>(size));
            packed.Data = std::move(output);
        } else {
            packed.Data = DeflateStored(input.constData(), input.size());
        }
        // Both branches yield a Deflate stream, so the entry keeps the Deflate method.
        packed.Deflated = true;
    } else {
        // At level 0 the raw bytes are stored, and Deflated stays false.
        packed.Data = std::move(input);
    }
    if (!FPassword.isEmpty() && FEncryption == TZipEncryption::Aes256) {
        // The key derivation per entry is the dearest part of a small file; here it runs on every core.
        TZipAesCipher cipher(FPassword, FAesKeys);
        QByteArray sealed = cipher.Header();
        sealed.reserve(TZipAesCipher::Overhead + packed.Data.size());
        sealed.append(packed.Data);
        // The layout is the cipher header, then the data encrypted in place right after it, then
        // the authentication code.
        cipher.Encrypt(sealed.data() + TZipAesCipher::HeaderSize, packed.Data.size());
        sealed.append(cipher.AuthCode());
        packed.Data = std::move(sealed);
        packed.Encrypted = true;
    } else if (!FPassword.isEmpty()) {
        TZipCrypto crypto(FPassword);
        // The traditional header is built from the CRC of the plain bytes, which is why the CRC is
        // taken first.
        QByteArray sealed = crypto.Header(packed.Crc);
        sealed.reserve(TZipCrypto::HeaderSize + packed.Data.size());
        sealed.append(packed.Data);
        crypto.Encrypt(sealed.data() + TZipCrypto::HeaderSize, packed.Data.size());
        packed.Data = std::move(sealed);
        packed.Encrypted = true;
    }
    // CompSize counts the encryption header and, with AES, the authentication code too.
    packed.CompSize = packed.Data.size();
}

TZipWorkerPool::TBlock TZipWorkerPool::PackBlock(const TZipSourceFile &file, int block, int blocks) const
{
    TBlock result;
    THandle handle{::open(QFile::encodeName(file.Path).constData(), O_RDONLY | O_CLOEXEC)};
    if (handle.Fd < 0) {
        result.Error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    const bool last = block == blocks - 1;
    const qint64 offset = static_cast<qint64>(block) * BlockSize;
    // Up to 32 KB before the block is read as a dictionary, so back-references can reach into the
    // previous block as in one continuous stream. For example, block 2 starts at 8 MB and is read
    // from 8 MB minus 32 KB; block 0 has no dictionary.
    const qint64 primed = std::min(offset, Window);
    QByteArray input(static_cast<qsizetype>(primed + BlockSize), Qt::Uninitialized);
    qint64 got = ReadAt(handle.Fd, input.data(), input.size(), offset - primed);
    if (got < 0) {
        result.Error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    // If the file shrank below this block's start, the dictionary shrinks with it and the length
    // may be 0.
    qint64 dictionary = std::min(got, primed);
    // The last block takes whatever the file has grown by.
    while (last && got == input.size()) {
        input.resize(input.size() + BlockSize);
        const qint64 more = ReadAt(handle.Fd, input.data() + got, input.size() - got, offset - primed + got);
        if (more < 0) {
            result.Error = QString::fromLocal8Bit(std::strerror(errno));
            return result;
        }
        got += more;
    }
    const qint64 length = got - dictionary;
    result.Read = length;
    // Short marks a block other than the last that found less than 4 MB, which means the file
    // shrank.
    result.Short = !last && length < BlockSize;
    const auto *data = reinterpret_cast<const Bytef *>(input.constData() + dictionary);
    result.Crc = static_cast<quint32>(libdeflate_crc32(0, data, static_cast<std::size_t>(length)));

    z_stream z{};
    // Window bits of −15 give raw Deflate with no zlib header, like the whole-file streams.
    deflateInit2(&z, FLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (dictionary > 0)
        deflateSetDictionary(&z, reinterpret_cast<const Bytef *>(input.constData()), static_cast<uInt>(dictionary));
    // Room for the worst case, with 64 bytes to spare for the flush marker.
    result.Data.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(length)) + 64));
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = reinterpret_cast<Bytef *>(result.Data.data());
    z.avail_out = static_cast<uInt>(result.Data.size());
    // Every block but the last ends on a byte boundary and leaves the stream open for the next.
    const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    // All input must be consumed in this single call, and the output buffer is sized for it.
    if (status == Z_STREAM_ERROR || (last && status != Z_STREAM_END) || z.avail_in != 0)
        result.Error = QStringLiteral("Fehler beim Komprimieren");
    result.Data.resize(static_cast<qsizetype>(result.Data.size() - z.avail_out));
    deflateEnd(&z);
    return result;
}

void TZipWorkerPool::StoreBlock(TFileState &state, int block, TBlock &&result)
{
    // Called with FLock held; blocks go into the spill file in their order.
    state.Waiting.emplace(block, std::move(result));
    TZipPackedFile &packed = state.Packed;
    // Drains Waiting from BlocksWritten upward, and a block that arrives early waits for the gap
    // to fill. For example, with blocks arriving as 2, 0, 1: block 2 waits, 0 is written, and when
    // 1 arrives both 1 and 2 are written.
    while (!state.Waiting.empty() && state.Waiting.begin()->first == state.BlocksWritten) {
        TBlock next = std::move(state.Waiting.begin()->second);
        state.Waiting.erase(state.Waiting.begin());
        ++state.BlocksWritten;
        // After a failure the remaining blocks are still counted but dropped, so the file still
        // reaches Done.
        if (packed.Outcome == TZipSourceObserver::Failed)
            continue;
        if (!next.Error.isEmpty()) {
            packed.Outcome = TZipSourceObserver::Failed;
            packed.Reason = next.Error;
            continue;
        }
        if (!state.Spill) {
            // The spill file is created on the first good block. Its name carries the work prefix,
            // so TZipWorkFolder can find leftovers of a killed run.
            auto spill = std::make_unique<QTemporaryFile>(
                QDir(FSpillFolder).filePath(TZipWorkFolder::WorkPrefix + QStringLiteral("XXXXXX.tmp.part")));
            // The file must outlive this object's close, so the writer can open it by SpillPath.
            // Release and the destructor remove it.
            spill->setAutoRemove(false);
            if (!spill->open()) {
                packed.Outcome = TZipSourceObserver::Failed;
                packed.Reason = spill->errorString();
                continue;
            }
            state.Spill = std::move(spill);
            packed.SpillPath = state.Spill->fileName();
        }
        if (state.Spill->write(next.Data) != next.Data.size()) {
            packed.Outcome = TZipSourceObserver::Failed;
            packed.Reason = state.Spill->errorString();
            continue;
        }
        // crc32_combine joins the running CRC with this block's CRC over its length. Crc starts at
        // 0, which is the CRC of no bytes.
        packed.Crc = static_cast<quint32>(crc32_combine(packed.Crc, next.Crc, static_cast<z_off_t>(next.Read)));
        packed.Read += next.Read;
        packed.CompSize += next.Data.size();
        if (next.Short)
            packed.Outcome = TZipSourceObserver::SizeChanged;
    }
    if (state.BlocksWritten == state.Blocks) {
        if (packed.Outcome != TZipSourceObserver::Failed) {
            packed.Deflated = true;
            if (packed.Read != packed.File.Size)
                packed.Outcome = TZipSourceObserver::SizeChanged;
            if (!state.Spill->flush()) {
                packed.Outcome = TZipSourceObserver::Failed;
                packed.Reason = state.Spill->errorString();
            }
            state.Spill->close();
        }
        // A failed file becomes an empty entry made of one empty stored block. SpillPath is
        // cleared, so the writer takes Data instead.
        if (packed.Outcome == TZipSourceObserver::Failed) {
            // Nothing of a failed file goes into the archive.
            packed.Read = 0;
            packed.Crc = 0;
            packed.Data = DeflateStored(nullptr, 0);
            packed.CompSize = packed.Data.size();
            packed.Deflated = true;
            packed.SpillPath.clear();
        }
        state.Done = true;
        // This runs under FLock, so an abandoned file is finished here rather than through
        // Release. The spill file is removed and Released is set, but the state stays in FFiles.
        if (state.Abandoned && state.Spill) {
            state.Released = true;
            state.Spill->remove();
        }
    }
}
