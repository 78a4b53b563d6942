/*
 * Restores the chosen entries of one archive into a target. Run first plans: it selects entries by
 * pattern, refuses unsafe names and links, and sets folders aside. It then checks the password on
 * the encrypted entries before anything is written, and settles each existing file by asking or
 * from an earlier answer for all. Worker threads then claim jobs through a shared index and
 * extract each into a temporary file beside its target before moving it into place. Meanwhile the
 * calling thread reports the jobs in plan order, waiting on each job's Done through a mutex and
 * condition variable. Two readers exist: the direct reader when the archive allows it, libzip
 * otherwise.
 */
#include "engine/restore/TRestorer.h"

#include "engine/restore/TArchiveContents.h"
#include "engine/restore/TRestoreTarget.h"
#include "engine/zip/TZipAesCipher.h"
#include "engine/zip/TZipCrypto.h"
#include "engine/zip/TZipDirectTest.h"
#include "engine/zip/TZipDirectory.h"
#include "engine/zip/TZipMaster.h"
#include "platform/EQuarvoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <zip.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct TArchiveCloser
{
    // zip_discard closes the read-only archive without writing anything back.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using TArchive = std::unique_ptr<zip_t, TArchiveCloser>;

TArchive OpenArchive(const QString &path)
{
    int error = 0;
    // Returns an empty handle on failure; libzip's error code is not kept.
    return TArchive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
}

QString SystemError()
{
    // Reads errno, so it must run right after the failing call.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// One file to write.
struct TJob
{
    // Points into contents.Entries(), which must outlive Run.
    const TArchiveEntry *Entry = nullptr;
    QString Target;
    bool Replace = false; // may take the place of an existing file
    mode_t Mode = 0644;
    // Filled by the thread that writes it.
    std::atomic<qint64> Written{0};
    // Set under the lock, so the reporter's predicate wait cannot miss the notify.
    std::atomic<bool> Done{false};
    // Written by the worker before Done is set; the reporter reads it only after seeing Done.
    QString Problem;
};

// Shared by all threads, so temporary names differ between threads; the process id separates
// processes.
std::atomic<int> Serial{0};

// A file being written under a temporary name next to its target; removed unless it was put in place.
class TTemporaryFile
{
public:
    // O_EXCL never opens an existing file or follows a link. On EEXIST the next serial is tried,
    // up to 100 names; any other error stops and leaves the file closed.
    explicit TTemporaryFile(const QString &target)
    {
        const QFileInfo info(target);
        for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
            FPath = info.path() +
                    QStringLiteral("/.%1.%2-%3.qrestore").arg(info.fileName()).arg(::getpid()).arg(Serial.fetch_add(1));
            FFd = ::open(QFile::encodeName(FPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (FFd < 0 && errno != EEXIST)
                break;
        }
    }
    ~TTemporaryFile()
    {
        if (FFd >= 0)
            ::close(FFd);
        // Removes the temporary file after every failure, including a failed Finish.
        if (!FKept)
            ::unlink(QFile::encodeName(FPath).constData());
    }
    TTemporaryFile(const TTemporaryFile &) = delete;
    TTemporaryFile &operator=(const TTemporaryFile &) = delete;

    bool IsOpen() const { return FFd >= 0; }
    bool Write(const char *data, qint64 length)
    {
        while (length > 0) {
            const ssize_t n = ::write(FFd, data, static_cast<std::size_t>(length));
            // Interrupted writes are retried; short writes loop. A write of 0 counts as failure so
            // the loop cannot spin.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            length -= n;
        }
        return true;
    }
    // Gives the file its mode and time and puts it in place; an empty text on success.
    QString Finish(const QString &target, mode_t mode, std::time_t time, bool replace)
    {
        // Access and modification time are both set to the entry's time with zero nanoseconds.
        // fchmod is not masked by the umask, so the mode lands exactly.
        const struct timespec times[2] = {{time, 0}, {time, 0}};
        if (::fchmod(FFd, mode) != 0 || ::futimens(FFd, times) != 0 || ::close(FFd) != 0) {
            // Cleared even on failure so the destructor does not close the descriptor again.
            FFd = -1;
            return SystemError();
        }
        FFd = -1;
        const QByteArray from = QFile::encodeName(FPath);
        const QByteArray to = QFile::encodeName(target);
        if (replace) {
            // rename replaces an existing target in one step.
            if (::rename(from.constData(), to.constData()) != 0)
                return SystemError();
        } else if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
            // RENAME_NOREPLACE fails with EEXIST when a file appeared at the target after the user
            // was asked.
            if (errno != EINVAL && errno != ENOSYS)
                return errno == EEXIST ? QStringLiteral("die Datei ist inzwischen entstanden") : SystemError();
            // A file system without the no-replace rename: a link refuses an existing name just as well.
            if (::link(from.constData(), to.constData()) != 0)
                return errno == EEXIST ? QStringLiteral("die Datei ist inzwischen entstanden") : SystemError();
            ::unlink(from.constData());
        }
        // The temporary name no longer exists, so the destructor must not unlink it.
        FKept = true;
        return {};
    }

private:
    QString FPath;
    int FFd = -1;
    bool FKept = false;
};

QString DamageText(int code, const QString &detail)
{
    // Maps reader codes to German texts; any other code uses the reader's detail when it has one.
    if (code == zmCrcError)
        return QStringLiteral("beschädigt (Prüfsumme falsch)");
    if (code == zmPasswordError)
        return QStringLiteral("beschädigt oder mit anderem Kennwort verschlüsselt");
    return detail.isEmpty() ? QStringLiteral("beschädigt") : QStringLiteral("beschädigt (%1)").arg(detail);
}

// Reads entries straight from the file with the test's direct reader.
class TDirectSource
{
public:
    // Each worker has its own descriptor and test reader; the directory and bigSlot are shared
    // among them.
    TDirectSource(const QString &path, const TZipDirectory &directory, const QByteArray &password,
                  std::atomic<bool> &bigSlot)
        : FDirectory(directory)
        , FFd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
        , FTest(FFd, password, bigSlot)
    {}
    ~TDirectSource()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    QString Extract(TJob &job, TTemporaryFile &file, const std::atomic<bool> &stop)
    {
        if (FFd < 0)
            return SystemError();
        // Counts the bytes before writing them; a false return reports the failed write.
        FTest.OnPlain = [&](const char *data, qint64 length) {
            job.Written.fetch_add(length, std::memory_order_relaxed);
            return file.Write(data, length);
        };
        std::atomic<qint64> checked{0};
        const auto result =
            FTest.Check(FDirectory.Records()[static_cast<std::size_t>(job.Entry->Index)], checked, stop);
        return result.Code == 0 ? QString() : DamageText(result.Code, result.Detail);
    }

private:
    const TZipDirectory &FDirectory;
    int FFd;
    TZipDirectTest FTest;
};

// Reads entries through libzip, for archives the direct reader leaves alone.
class TLibzipSource
{
public:
    // Each worker opens its own libzip handle and 1 MiB buffer.
    TLibzipSource(const QString &path, const QByteArray &password)
        : FArchive(OpenArchive(path))
        , FPassword(password)
        , FBuffer(1024 * 1024)
    {}
    QString Extract(TJob &job, TTemporaryFile &file, const std::atomic<bool> &stop)
    {
        if (!FArchive)
            return QStringLiteral("Archiv nicht lesbar");
        zip_file_t *entry = zip_fopen_index_encrypted(FArchive.get(), static_cast<zip_uint64_t>(job.Entry->Index), 0,
                                                      FPassword.isEmpty() ? nullptr : FPassword.constData());
        if (!entry) {
            const QString text = QString::fromLocal8Bit(zip_error_strerror(zip_get_error(FArchive.get())));
            zip_error_clear(FArchive.get());
            return DamageText(zmEntryError, text);
        }
        QString problem;
        // Stopping returns an empty problem; Run then turns it into "abgebrochen".
        while (!stop.load(std::memory_order_relaxed)) {
            const zip_int64_t got = zip_fread(entry, FBuffer.data(), FBuffer.size());
            if (got < 0) {
                const int code = zip_error_code_zip(zip_file_get_error(entry));
                // Only libzip's CRC error is reported as a checksum fault; every other read error
                // counts as a damaged entry.
                problem = DamageText(code == ZIP_ER_CRC ? zmCrcError : zmEntryError,
                                     QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(entry))));
                break;
            }
            if (got == 0)
                break;
            if (!file.Write(FBuffer.data(), got)) {
                problem = SystemError();
                break;
            }
            job.Written.fetch_add(got, std::memory_order_relaxed);
        }
        zip_fclose(entry);
        return problem;
    }

private:
    TArchive FArchive;
    QByteArray FPassword;
    std::vector<char> FBuffer;
};

// Whether password fits the header before an encrypted entry's data: the check byte of the traditional scheme, or
// the password verifier of an AES entry. Empty when the header cannot be read (a damaged entry says so when it is
// restored).
std::optional<bool> HeaderFits(int fd, const TZipDirectory::TRecord &record, const QByteArray &password)
{
    // A negative offset means the entry's local header could not be located.
    const qint64 at = TZipDirectory::DataOffset(fd, record);
    if (TZipDirectTest::FactsOf(record).Aes) {
        char header[TZipAesCipher::HeaderSize];
        // The entry must be long enough to hold the AES salt, verifier and trailer.
        if (at < 0 || record.CompSize < quint32(TZipAesCipher::Overhead) ||
            ::pread(fd, header, TZipAesCipher::HeaderSize, at) != TZipAesCipher::HeaderSize)
            return std::nullopt;
        return TZipAesCipher(password, header).VerifierFits(header + TZipAesCipher::SaltSize);
    }
    char header[TZipCrypto::HeaderSize];
    if (at < 0 || record.CompSize < TZipCrypto::HeaderSize ||
        ::pread(fd, header, TZipCrypto::HeaderSize, at) != TZipCrypto::HeaderSize)
        return std::nullopt;
    TZipCrypto crypto(password);
    crypto.Decrypt(header, TZipCrypto::HeaderSize);
    // The decrypted check byte is compared against the CRC or the DOS time, whichever the header
    // uses.
    return TZipCrypto::HeaderFits(header, record.Crc, record.DosTime);
}

// Whether password opens the encrypted entries among jobs: the check byte of each header (at most a few dozen, so
// that a wrong password almost never passes).
bool PasswordFits(const QString &path, const TArchiveContents &contents, const TZipDirectory *directory,
                  const std::vector<std::unique_ptr<TJob>> &jobs, const QByteArray &password)
{
    // At most 32 encrypted entries are checked. With no encrypted entry the password always fits.
    int checked = 0;
    if (!directory) {
        TArchive archive = OpenArchive(path);
        if (!archive)
            return false;
        for (const auto &job : jobs) {
            // After 32 checked entries the rest are skipped; libzip checks the password when it
            // opens an encrypted entry.
            if (!job->Entry->Encrypted() || ++checked > 32)
                continue;
            zip_file_t *file = zip_fopen_index_encrypted(archive.get(), static_cast<zip_uint64_t>(job->Entry->Index), 0,
                                                         password.isEmpty() ? nullptr : password.constData());
            if (!file)
                return false;
            zip_fclose(file);
        }
        return true;
    }
    (void)contents;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool fits = true;
    for (const auto &job : jobs) {
        if (!job->Entry->Encrypted())
            continue;
        // An empty password never opens an encrypted entry. Past 32 checks, the result stands as
        // it is.
        if (password.isEmpty() || ++checked > 32) {
            fits = fits && !password.isEmpty();
            break;
        }
        const auto &record = directory->Records()[static_cast<std::size_t>(job->Entry->Index)];
        const std::optional<bool> entryFits = HeaderFits(fd, record, password);
        // An unreadable header (nullopt) does not count against the password.
        if (entryFits == false) {
            fits = false;
            break;
        }
    }
    ::close(fd);
    return fits;
}

mode_t CurrentUmask()
{
    // The umask can only be read by setting it, so it is set to 0 and restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

TRestoreResult TRestorer::Run(const TArchiveContents &contents, const TRestoreRequest &request,
                              TRestoreQuestions &questions)
{
    TRestoreResult result;
    const TRestoreTarget target(request.TargetFolder);
    const mode_t umask = CurrentUmask();
    std::unique_ptr<TZipDirectory> directory;
    // The direct reader is used only when its directory reads and has one record per entry;
    // otherwise libzip reads every entry.
    if (contents.Direct()) {
        directory = std::make_unique<TZipDirectory>();
        if (!directory->Read(request.ArchivePath) || directory->Records().size() != contents.Entries().size())
            directory.reset();
    }

    // The files chosen, and the names refused.
    std::vector<std::unique_ptr<TJob>> jobs;
    QStringList folders;
    for (const TArchiveEntry &entry : contents.Entries()) {
        // Selection uses the original path, while the target uses the cleaned stored name.
        if (!TRestoreTarget::Matches(entry.Path, request.Patterns))
            continue;
        const std::optional<QString> name = TRestoreTarget::SafeName(entry.Name);
        if (!name) {
            ++result.Failed;
            result.Problems.append(
                QStringLiteral("%1: der Name führt aus dem Zielordner hinaus; nicht wiederhergestellt")
                    .arg(entry.Name));
            continue;
        }
        if (entry.IsSymbolicLink()) {
            ++result.Failed;
            result.Problems.append(QStringLiteral("%1: Verknüpfungen werden nicht wiederhergestellt").arg(entry.Path));
            continue;
        }
        // Folders are created after the files are planned, and only inside the target.
        if (entry.IsDirectory()) {
            folders.append(target.PathOf(*name));
            continue;
        }
        auto job = std::make_unique<TJob>();
        job->Entry = &entry;
        job->Target = target.PathOf(*name);
        const quint32 stored = entry.UnixMode();
        // Permission bits as stored, never set-uid or set-gid; without stored bits, as a new file gets them.
        job->Mode = S_ISREG(stored) ? static_cast<mode_t>(stored & 01777) : static_cast<mode_t>(0666 & ~umask);
        jobs.push_back(std::move(job));
    }

    // The password, before anything is written.
    QByteArray password = request.Password.toLocal8Bit();
    // This runs before any file is touched, so giving up leaves the target unchanged.
    if (!PasswordFits(request.ArchivePath, contents, directory.get(), jobs, password)) {
        for (;;) {
            const std::optional<QString> other = questions.AskPassword(request.ArchiveName);
            if (!other)
                throw EQuarvoError(QStringLiteral("Das Kennwort passt nicht zum Archiv \"%1\". Es wurde nichts "
                                                  "wiederhergestellt.")
                                       .arg(request.ArchiveName));
            password = other->toLocal8Bit();
            if (PasswordFits(request.ArchivePath, contents, directory.get(), jobs, password))
                break;
        }
    }

    // Existing files: asked about one by one, or once for all.
    std::optional<TOverwriteAnswer> forAll;
    std::vector<std::unique_ptr<TJob>> planned;
    for (auto &job : jobs) {
        const QFileInfo existing(job->Target);
        // A dangling link at the target also counts as existing.
        if (existing.exists() || existing.isSymLink()) {
            TOverwriteAnswer answer = TOverwriteAnswer::Skip;
            // A folder in the way is settled without asking and does not set the answer for all.
            if (existing.isDir()) {
                answer = TOverwriteAnswer::KeepBoth; // a folder is never replaced by a file
            } else if (forAll) {
                answer = *forAll;
            } else {
                const TOverwriteChoice choice = questions.AskOverwrite(job->Target);
                answer = choice.Answer;
                // The answer given for all applies to every later existing file.
                if (choice.ForAll)
                    forAll = answer;
            }
            if (answer == TOverwriteAnswer::Skip) {
                ++result.Skipped;
                continue;
            }
            // The new name is chosen now; Finish's no-replace rename still refuses it if it
            // appears later.
            if (answer == TOverwriteAnswer::KeepBoth)
                job->Target = TRestoreTarget::KeepBothName(job->Target);
            else
                job->Replace = true;
        }
        // Runs after the name is final; a skipped file creates no folders.
        const QString refused = target.PrepareFolder(job->Target);
        if (!refused.isEmpty()) {
            ++result.Failed;
            result.Problems.append(QStringLiteral("%1: %2").arg(job->Entry->Path, refused));
            continue;
        }
        planned.push_back(std::move(job));
    }
    for (const QString &folder : folders) {
        // The "/." suffix makes PrepareFolder check the folder itself rather than its parent.
        if (target.PrepareFolder(folder + QStringLiteral("/.")).isEmpty())
            QDir().mkpath(folder);
    }

    // The threads take the files in turn; this thread reports them in order.
    qint64 total = 0;
    // Progress is measured in stored sizes of the planned files.
    for (const auto &job : planned)
        total += job->Entry->Size;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> bigSlot{false};
    std::mutex lock;
    std::condition_variable changed;
    // Workers start jobs in plan order but may finish them out of order.
    const auto work = [&] {
        std::unique_ptr<TDirectSource> direct;
        std::unique_ptr<TLibzipSource> libzip;
        if (directory)
            direct = std::make_unique<TDirectSource>(request.ArchivePath, *directory, password, bigSlot);
        else
            libzip = std::make_unique<TLibzipSource>(request.ArchivePath, password);
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= planned.size())
                break;
            TJob &job = *planned[i];
            // Created before the stop check; its destructor removes it for a cancelled job.
            TTemporaryFile file(job.Target);
            if (stop.load()) {
                job.Problem = QStringLiteral("abgebrochen");
            } else if (!file.IsOpen()) {
                job.Problem = SystemError();
            } else {
                job.Problem = direct ? direct->Extract(job, file, stop) : libzip->Extract(job, file, stop);
                // A source that returns early on stop gives an empty problem, so the file is not
                // put in place.
                if (job.Problem.isEmpty() && stop.load())
                    job.Problem = QStringLiteral("abgebrochen");
                if (job.Problem.isEmpty())
                    job.Problem = file.Finish(job.Target, job.Mode, job.Entry->UnixTime(), job.Replace);
            }
            {
                // Setting Done under the lock pairs with the reporter's predicate wait.
                std::lock_guard guard(lock);
                job.Done = true;
            }
            changed.notify_all();
        }
    };
    const int threads = std::max(
        1, std::min<int>(Threads > 0 ? Threads : QThread::idealThreadCount(), static_cast<int>(planned.size())));
    std::vector<std::thread> workers;
    // No worker starts when nothing is planned.
    for (int t = 0; t < threads && !planned.empty(); ++t)
        workers.emplace_back(work);

    qint64 reported = 0;
    for (const auto &job : planned) {
        if (!result.Cancelled)
            OnFile(job->Target);
        for (;;) {
            {
                std::unique_lock guard(lock);
                // The 50 ms timeout keeps progress and messages flowing while a large file is
                // still being written.
                changed.wait_for(guard, std::chrono::milliseconds(50), [&] { return job->Done.load(); });
            }
            // Jobs 100 and 50 bytes, the first done and the second at 20, give 120 of 150. Later
            // jobs' bytes count only in their turn, and the sum is capped at total.
            qint64 done = reported + job->Written.load(std::memory_order_relaxed);
            // A false return cancels. Jobs not yet finished then end as "abgebrochen" and are
            // counted neither as failed nor as problems.
            if (!result.Cancelled && !OnProgress(std::min(done, total), total)) {
                result.Cancelled = true;
                stop = true;
            }
            ProcessMessages();
            if (job->Done.load())
                break;
        }
        // Advances by stored size, not bytes written, so the next job's base is exact.
        reported += job->Entry->Size;
        if (job->Problem.isEmpty()) {
            ++result.Restored;
        } else if (!result.Cancelled) {
            ++result.Failed;
            result.Problems.append(QStringLiteral("%1: %2").arg(job->Entry->Path, job->Problem));
        }
    }
    // Workers hold references to Run's locals, so all are joined before returning.
    for (std::thread &worker : workers)
        worker.join();
    return result;
}
