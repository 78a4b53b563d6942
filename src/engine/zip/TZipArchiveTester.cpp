/*
 * Tests every entry of a zip archive on several threads and reports the results in the archive's
 * order. Run reads the central directory itself; when TZipDirectTest::Suits accepts it, each
 * worker runs CheckDirectly on its own file descriptor, otherwise each worker opens its own libzip
 * handle and tries TestInMemory before falling back to streaming with TestEntry. Workers claim
 * entries through one shared atomic counter and write each outcome into that entry's TSlot, while
 * the calling thread waits on the slots one by one, forwards progress and turns the codes into
 * error reports. When the first password error brings a different password, the workers are
 * stopped and a new pass starts at that entry.
 */
#include "engine/zip/TZipArchiveTester.h"

#include "engine/zip/TZipCrypto.h"
#include "engine/zip/TZipDirectTest.h"
#include "engine/zip/TZipDirectory.h"
#include "engine/zip/TZipMaster.h"
#include "platform/TRunPriority.h"

#include <QFile>

#include <libdeflate.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Progress goes out once at least this many bytes have been checked since the last report, or when
// the entry ends. For example, 300000 bytes checked at one wake-up are reported at once, and
// 100000 more at the end are reported when the slot is done.
constexpr qint64 ProgressStep = 256 * 1024;

struct TArchiveCloser
{
    // zip_discard closes without writing anything back, which is all a read-only archive needs.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using TArchive = std::unique_ptr<zip_t, TArchiveCloser>;

TArchive OpenArchive(const QString &path, int &error)
{
    // On failure the result is null and error holds libzip's code, which Run turns into its
    // message.
    return TArchive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
}

// The result of testing one entry; filled by whichever thread tests it.
struct TSlot
{
    // Bytes checked so far; the reporting thread reads it while the worker adds to it.
    std::atomic<qint64> Checked{0};
    // Set under the lock in Run so that the wait predicate cannot miss it; Code, LibzipCode and
    // Detail are read only after this is true, and Code 0 means no error.
    std::atomic<bool> Done{false};
    int Code = 0;
    int LibzipCode = 0;
    QString Detail;
};

struct TInflater
{
    // One decompressor per worker thread, reused for every entry that thread checks in memory.
    libdeflate_decompressor *Handle = libdeflate_alloc_decompressor();
    ~TInflater() { libdeflate_free_decompressor(Handle); }
};

// What the threads of one test share besides the slots.
struct TShared
{
    // Handed to TZipDirectTest and cleared again by TestInMemory's release once a large entry's
    // buffers are freed.
    std::atomic<bool> LargeInUse{false};
    const TZipAesKeyStore *AesKeys = nullptr;
};

void SetOpenError(zip_t *archive, TSlot &slot)
{
    // Wrong or missing password becomes a password error, anything else an entry error.
    slot.LibzipCode = zip_error_code_zip(zip_get_error(archive));
    slot.Code =
        slot.LibzipCode == ZIP_ER_WRONGPASSWD || slot.LibzipCode == ZIP_ER_NOPASSWD ? zmPasswordError : zmEntryError;
    slot.Detail = QString::fromLocal8Bit(zip_error_strerror(zip_get_error(archive)));
    // The archive's error is cleared so that the next entry opened on the same handle starts
    // without it.
    zip_error_clear(archive);
}

// Puts the outcome of a check into the entry's slot, in the terms the reports use.
void Apply(TSlot &slot, const TZipDirectTest::TResult &result)
{
    slot.Code = result.Code;
    slot.Detail = result.Detail;
    // Direct results get libzip codes too, so that Run's report tells a wrong password from
    // damaged data the same way for both paths.
    slot.LibzipCode = result.WrongPassword ? ZIP_ER_WRONGPASSWD : result.Code == zmCrcError ? ZIP_ER_CRC : 0;
}

// Reads an entry's bytes as stored (still encrypted) into packed; false after an error put into the slot.
bool ReadStored(zip_t *archive, zip_uint64_t index, zip_uint64_t size, TSlot &slot, QByteArray &packed)
{
    // ZIP_FL_ENCRYPTED returns the stored bytes without deciphering or inflating, so size here is
    // the compressed size.
    zip_file_t *file = zip_fopen_index(archive, index, ZIP_FL_ENCRYPTED);
    if (file == nullptr) {
        SetOpenError(archive, slot);
        return false;
    }
    packed.resize(static_cast<qsizetype>(size));
    zip_uint64_t got = 0;
    while (got < size) {
        const zip_int64_t n = zip_fread(file, packed.data() + got, size - got);
        // Zero before size is reached means the entry's data ended early; it is reported as
        // ZIP_ER_EOF.
        if (n <= 0) {
            zip_error_t *error = zip_file_get_error(file);
            slot.LibzipCode = n < 0 ? zip_error_code_zip(error) : ZIP_ER_EOF;
            slot.Code = zmEntryError;
            slot.Detail = n < 0 ? QString::fromLocal8Bit(zip_error_strerror(error)) : QStringLiteral("zu kurz");
            zip_fclose(file);
            return false;
        }
        got += static_cast<zip_uint64_t>(n);
    }
    zip_fclose(file);
    return true;
}

// Checks an entry in memory against size and checksum, deciphering it here. Returns false when the entry needs the
// streaming path (too large, or a method or cipher left to libzip).
bool TestInMemory(zip_t *archive, zip_uint64_t index, const QByteArray &password, TSlot &slot, QByteArray &packed,
                  QByteArray &plain, TInflater &inflater, TShared &shared)
{
    zip_stat_t st;
    constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                                    ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
    // Only deflated or stored entries, unencrypted or with traditional PKWARE encryption, and only
    // with every needed stat field valid, are checked here; anything else streams through libzip.
    if (zip_stat_index(archive, index, 0, &st) != 0 || (st.valid & needed) != needed ||
        (st.comp_method != ZIP_CM_DEFLATE && st.comp_method != ZIP_CM_STORE) ||
        (st.encryption_method != ZIP_EM_NONE && st.encryption_method != ZIP_EM_TRAD_PKWARE))
        return false;
    bool large = false;
    if (!TZipDirectTest::HoldsInMemory(st.size, st.comp_size, shared.LargeInUse, large))
        return false;
    // The large buffers go back as soon as the entry is checked.
    const auto release = [&] {
        if (large) {
            packed = QByteArray();
            plain = QByteArray();
            shared.LargeInUse = false;
        }
        return true;
    };
    const bool encrypted = st.encryption_method == ZIP_EM_TRAD_PKWARE;
    // An encrypted entry with no password is reported without reading its data.
    if (encrypted && password.isEmpty()) {
        slot.LibzipCode = ZIP_ER_NOPASSWD;
        slot.Code = zmPasswordError;
        return release();
    }
    if (!ReadStored(archive, index, st.comp_size, slot, packed))
        return release();
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    TZipDirectory::DosTimeOf(st.mtime, dosTime, dosDate);
    const TZipDirectTest::TFacts facts{st.comp_method, encrypted, false, st.size, st.crc, dosTime};
    Apply(slot, TZipDirectTest::CheckStored(packed, facts, password, inflater.Handle, plain, slot.Checked));
    return release();
}

// Reads one entry to its end; libzip checks the checksum at the end and the password at the start.
void TestEntry(zip_t *archive, zip_uint64_t index, const QByteArray &password, TSlot &slot, std::vector<char> &buffer,
               const std::atomic<bool> &stop)
{
    // A null password makes libzip fall back to the archive's default password.
    zip_file_t *file =
        zip_fopen_index_encrypted(archive, index, 0, password.isEmpty() ? nullptr : password.constData());
    if (file == nullptr) {
        SetOpenError(archive, slot);
        return;
    }
    for (;;) {
        // Checked per chunk, so a stop after a restart or cancel does not wait for a large entry
        // to end.
        if (stop.load(std::memory_order_relaxed))
            break;
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) {
            zip_error_t *error = zip_file_get_error(file);
            slot.LibzipCode = zip_error_code_zip(error);
            // A zlib error counts as a password error because a wrong key yields a broken stream;
            // the report then says either wrong password or damaged data.
            slot.Code = slot.LibzipCode == ZIP_ER_CRC                                             ? zmCrcError
                        : slot.LibzipCode == ZIP_ER_ZLIB || slot.LibzipCode == ZIP_ER_WRONGPASSWD ? zmPasswordError
                                                                                                  : zmEntryError;
            slot.Detail = QString::fromLocal8Bit(zip_error_strerror(error));
            break;
        }
        // Reading to the end is what makes libzip compare the checksum.
        if (got == 0)
            break;
        slot.Checked.fetch_add(got, std::memory_order_relaxed);
    }
    zip_fclose(file);
}

// Takes the entry after the last one taken, when another thread has not taken it yet and it may be deciphered
// together with those already taken (within the budget).
bool TakeNext(const TZipDirectory &directory, std::atomic<zip_int64_t> &next, zip_int64_t count,
              std::vector<const TZipDirectory::TRecord *> &group, qint64 &stored)
{
    // The entry is only looked at here; it is claimed by the exchange below once it qualifies and
    // fits the budget, so a refused entry stays for the next fetch_add of any thread, and a failed
    // exchange (another thread took it) ends the group.
    zip_int64_t i = next.load();
    if (i >= count)
        return false;
    const TZipDirectory::TRecord &record = directory.Records()[static_cast<std::size_t>(i)];
    if (!TZipDirectTest::DeciphersAhead(record) || stored + record.CompSize > TZipDirectTest::AheadBudget ||
        !next.compare_exchange_strong(i, i + 1))
        return false;
    group.push_back(&record);
    stored += record.CompSize;
    return true;
}

// One thread's share of a direct test: entries taken in turn, each checked straight from the file. With a password,
// a few small entries are taken at once and deciphered side by side before each is checked.
void CheckDirectly(const QString &path, const TZipDirectory &directory, const QByteArray &password,
                   std::vector<TSlot> &slots, std::atomic<zip_int64_t> &next, zip_int64_t count,
                   const std::atomic<bool> &stop, TShared &shared, std::mutex &lock, std::condition_variable &done)
{
    // Many more entries than are deciphered side by side, so that others take the place of those that end first.
    constexpr std::size_t GroupSize = 32;
    // Each worker opens the file on its own. When the open fails, every entry it takes still gets
    // an error and Done, so the reporting thread never waits forever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const QString unreadable = fd < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QString();
    {
        // A scope of its own, so that test is destroyed before the descriptor is closed.
        TZipDirectTest test(fd, password, shared.LargeInUse);
        test.AesKeys = shared.AesKeys;
        std::vector<const TZipDirectory::TRecord *> group;
        for (;;) {
            // Claiming past count is harmless: the loop ends and the counter is never read as an
            // index.
            const zip_int64_t first = next.fetch_add(1);
            if (first >= count || stop.load())
                break;
            const TZipDirectory::TRecord &record = directory.Records()[static_cast<std::size_t>(first)];
            group.assign(1, &record);
            // Groups form only with a readable file and a password, and only when the first entry
            // can be deciphered ahead.
            if (fd >= 0 && !password.isEmpty() && TZipDirectTest::DeciphersAhead(record)) {
                qint64 stored = record.CompSize;
                while (group.size() < GroupSize && TakeNext(directory, next, count, group, stored)) {
                }
                if (group.size() > 1)
                    test.DecipherAhead(group);
            }
            for (const TZipDirectory::TRecord *member : group) {
                // The slot index is the record's position in Records, taken from its address.
                TSlot &slot = slots[static_cast<std::size_t>(member - directory.Records().data())];
                if (fd < 0) {
                    slot.Code = zmEntryError;
                    slot.Detail = unreadable;
                } else if (!stop.load()) {
                    Apply(slot, test.Check(*member, slot.Checked, stop));
                }
                {
                    std::lock_guard guard(lock);
                    slot.Done = true;
                }
                done.notify_all();
            }
        }
    }
    if (fd >= 0)
        ::close(fd);
}

} // namespace

int TZipArchiveTester::Run(const QString &path, const QString &displayName, QString password)
{
    FCancelled = false;
    // A plain archive is read straight from the file; libzip handles the rest (ZIP64, other methods).
    TZipDirectory directory;
    // The direct path needs this code's own directory reading to succeed; otherwise libzip is
    // opened here once, for the count and the names.
    const bool direct = directory.Read(path) && TZipDirectTest::Suits(directory);
    int openError = 0;
    TArchive archive = direct ? nullptr : OpenArchive(path, openError);
    if (!direct && !archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        OnError(zmOpenArchive, QStringLiteral("Zipdatei %1 kann nicht gelesen werden: %2")
                                   .arg(displayName, QString::fromLocal8Bit(zip_error_strerror(&error))));
        zip_error_fini(&error);
        // An archive that cannot be opened counts as one error.
        return 1;
    }
    const zip_int64_t count =
        direct ? static_cast<zip_int64_t>(directory.Records().size()) : zip_get_num_entries(archive.get(), 0);
    // A negative count from libzip gives no slots and no passes.
    std::vector<TSlot> slots(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    int errors = 0;
    bool askedForPassword = false;
    const int threads = std::clamp(Threads, 1, 64);

    // Entries are tested on all threads ahead of the reports, which follow the archive's order.
    for (zip_int64_t start = 0; start < count && !FCancelled;) {
        // Each pass gets a fresh counter, stop flag, lock and shared state starting at start;
        // passes after the first follow only a new password.
        std::atomic<zip_int64_t> next{start};
        std::atomic<bool> stop{false};
        std::mutex lock;
        std::condition_variable done;
        TShared shared;
        shared.AesKeys = AesKeys;
        // Built per pass because the password may have changed.
        const QByteArray secret = password.toUtf8();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // Captures everything by reference; all of it outlives the workers because they are
            // joined before the pass ends.
            workers.push_back(TRunPriority::Start([&] {
                if (direct) {
                    CheckDirectly(path, directory, secret, slots, next, count, stop, shared, lock, done);
                    return;
                }
                int error = 0;
                // Each worker opens its own handle, so no zip_t is shared between threads here.
                TArchive own = OpenArchive(path, error);
                std::vector<char> buffer(1024 * 1024);
                // Grown without being cleared first: each entry overwrites what it uses.
                QByteArray packed;
                QByteArray plain;
                TInflater inflater;
                for (;;) {
                    const zip_int64_t i = next.fetch_add(1);
                    if (i >= count || stop.load())
                        break;
                    TSlot &slot = slots[static_cast<std::size_t>(i)];
                    const auto index = static_cast<zip_uint64_t>(i);
                    if (!own) {
                        slot.Code = zmEntryError;
                        slot.Detail = QStringLiteral("Zipdatei nicht lesbar");
                    } else if (!TestInMemory(own.get(), index, secret, slot, packed, plain, inflater, shared)) {
                        TestEntry(own.get(), index, secret, slot, buffer, stop);
                    }
                    {
                        std::lock_guard guard(lock);
                        slot.Done = true;
                    }
                    done.notify_all();
                }
            }));
        }

        zip_int64_t restartAt = -1;
        // Reports in archive order; stops early on a cancel or when a new password calls for a
        // restart.
        for (zip_int64_t i = start; i < count && !FCancelled && restartAt < 0; ++i) {
            TSlot &slot = slots[static_cast<std::size_t>(i)];
            QString name;
            qint64 size = 0;
            zip_stat_t st;
            if (direct) {
                const TZipDirectory::TRecord &record = directory.Records()[static_cast<std::size_t>(i)];
                name = QString::fromUtf8(record.Name);
                size = record.Size;
            } else if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) == 0) {
                name = QString::fromUtf8(st.name);
                size = static_cast<qint64>(st.size);
            } else {
                // Without a stat the entry is named by its index.
                name = QStringLiteral("#%1").arg(i);
            }
            OnEntry(name, size);
            qint64 reported = 0;
            for (;;) {
                bool finished;
                {
                    std::unique_lock guard(lock);
                    // Waits at most 50 ms, so OnProgress is called regularly even while an entry
                    // is still being checked and a cancel is noticed.
                    finished = done.wait_for(guard, std::chrono::milliseconds(50), [&] { return slot.Done.load(); });
                }
                const qint64 checked = slot.Checked.load();
                if (checked - reported >= ProgressStep || (finished && checked > reported)) {
                    if (!OnProgress(checked - reported)) {
                        FCancelled = true;
                        break;
                    }
                    reported = checked;
                } else if (!finished && !OnProgress(0)) {
                    FCancelled = true;
                    break;
                }
                if (finished)
                    break;
            }
            if (FCancelled || slot.Code == 0)
                continue;
            // Only the first password error asks for a password. A different answer skips this
            // entry's report and restarts from it; the same answer counts the error as usual.
            if (slot.Code == zmPasswordError && !askedForPassword) {
                askedForPassword = true;
                QString answer = password;
                OnPasswordError(answer);
                if (answer != password) {
                    password = answer;
                    restartAt = i;
                    continue;
                }
            }
            ++errors;
            switch (slot.Code) {
            case zmCrcError:
                OnError(zmCrcError, QStringLiteral("Prüfsummenfehler (CRC) in %1").arg(name));
                break;
            case zmPasswordError:
                OnError(zmPasswordError, slot.LibzipCode == ZIP_ER_WRONGPASSWD || slot.LibzipCode == ZIP_ER_NOPASSWD
                                             ? QStringLiteral("Falsches Kennwort für %1").arg(name)
                                             : QStringLiteral("Fehler beim Entpacken von %1 (falsches Kennwort oder "
                                                              "beschädigte Daten)")
                                                   .arg(name));
                break;
            default:
                OnError(zmEntryError, QStringLiteral("Fehler in %1: %2").arg(name, slot.Detail));
            }
        }
        // Tells the workers to take no more entries and to leave the ones they are in; they must
        // be joined before the locals they use go away.
        stop = true;
        for (std::thread &worker : workers)
            worker.join();
        if (restartAt < 0)
            break;
        // A new password: test again from the entry that needed it.
        for (zip_int64_t i = restartAt; i < count; ++i) {
            TSlot &slot = slots[static_cast<std::size_t>(i)];
            slot.Checked = 0;
            slot.Done = false;
            slot.Code = slot.LibzipCode = 0;
            slot.Detail.clear();
        }
        start = restartAt;
    }
    // A cancel counts as one more error.
    if (FCancelled) {
        ++errors;
        OnError(zmCancelled, QStringLiteral("Test von %1 abgebrochen").arg(displayName));
    }
    // The number of errors reported.
    return errors;
}
