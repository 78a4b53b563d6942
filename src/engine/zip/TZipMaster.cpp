#include "engine/zip/TZipMaster.h"

#include "engine/zip/TZipAesKeyStore.h"
#include "engine/zip/TZipAppender.h"
#include "engine/zip/TZipArchiveTester.h"
#include "engine/zip/TZipDirectory.h"
#include "engine/zip/TZipFileSource.h"
#include "engine/zip/TZipFileSpecs.h"
#include "engine/zip/TZipMemorySource.h"
#include "engine/zip/TZipPackedSource.h"
#include "engine/zip/TZipSourceObserver.h"
#include "engine/zip/TZipSpanMedium.h"
#include "engine/zip/TZipSplitWriter.h"
#include "engine/zip/TZipWorkFolder.h"
#include "engine/zip/TZipWorkerPool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr qint64 CopyChunk = 1024 * 1024;
// Read and compressed data the workers may hold ahead of the writer.
constexpr qint64 PoolBudget = 128 * 1024 * 1024;

QString LibzipError(zip_t *archive)
{
    return QString::fromLocal8Bit(zip_strerror(archive));
}

QString OpenErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

} // namespace

class TZipMaster::TImpl final : public TZipSourceObserver
{
public:
    explicit TImpl(TZipMaster &owner)
        : FOwner(owner)
    {}

    std::shared_ptr<TZipSpanMedium> Medium = std::make_shared<TZipDiskMedium>();
    // A spanned archive's volumes may lie on media no longer in the drive; its test reads the copy that was split.
    // Declared first so the copy is gone before the folder is released.
    std::unique_ptr<TZipWorkFolder> SpannedFolder;
    std::unique_ptr<QTemporaryFile> SpannedCopy;
    QString SpannedFor;
    QByteArray SpannedHash;    // of the last volume as written
    bool SpannedWhole = false; // the archive went onto one medium as an ordinary archive

    // The keys of the AES entries this object wrote, for the test that follows; wiped when the test is done.
    TZipAesKeyStore AesKeys;

    int Errors = 0;
    QStringList StoredPaths;
    QStringList FailedEntries;

    void Message(int code, const QString &text)
    {
        if (code > 0)
            ++Errors;
        FOwner.OnMessage(code, text);
    }
    void TraceLine(const QString &text)
    {
        if (FOwner.Trace)
            FOwner.OnMessage(zmTrace, text);
    }
    bool Pump()
    {
        FOwner.ProcessMessages();
        return !FOwner.FCancelled;
    }

    void FileStarted(const TZipSourceFile &file) override
    {
        FCurrent = file.Path;
        TraceLine(QStringLiteral("Komprimiere %1").arg(file.Path));
        FOwner.OnProgress(TZipProgressKind::NewFile, file.Path, file.Size);
        Pump();
    }
    bool Idle() override { return Pump(); }
    bool FileProgress(qint64 bytes) override
    {
        FOwner.OnProgress(TZipProgressKind::ProgressUpdate, FCurrent, bytes);
        return Pump();
    }
    void FileFinished(const TZipSourceFile &file, TOutcome outcome, qint64 bytesRead, const QString &reason) override
    {
        switch (outcome) {
        case Stored:
            StoredPaths.append(file.Path);
            break;
        case SizeChanged:
            Message(zmTrace, QStringLiteral("Datei wurde beim Lesen verändert (%1 statt %2 Bytes) - "
                                            "file size changed while zipping: %3")
                                 .arg(bytesRead)
                                 .arg(file.Size)
                                 .arg(file.Path));
            break;
        case Failed:
            FailedEntries.append(file.EntryName);
            Message(zmOpenFailed, QStringLiteral("Datei %1 kann nicht gelesen werden: %2").arg(file.Path, reason));
            break;
        }
    }

    // A planned entry names its file through the pool, which holds the one copy of it; only the few files
    // libzip reads itself are kept here.
    struct TPlanned
    {
        qint64 Replaces = -1;
        int Job = -1;      // the pool's number, or -1 for a file libzip reads itself
        int Streamed = -1; // that file's place in TPlan::Streamed
    };
    struct TStored
    {
        qint64 Index = -1;    // the archive's entry of that name, or -1
        bool Current = false; // the entry still holds the file
    };
    // The files to compress, handed to the workers as they are found: all of them, or in an update those the
    // archive lacks or holds in an older state.
    struct TPlan
    {
        std::vector<TPlanned> Items;
        std::vector<TZipSourceFile> Streamed;
        qint64 TotalSize = 0;
        std::unique_ptr<TZipWorkerPool> Pool;
    };
    // ownWriter: the archive is written by TZipAppender, not by libzip.
    std::unique_ptr<TZipWorkerPool> MakePool(const QString &work, bool ownWriter);
    // libzip's name for the method new entries are encrypted with.
    zip_uint16_t LibzipEncryption() const
    {
        return FOwner.Encryption == TZipEncryption::Aes256 ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
    }
    void Take(TPlan &plan, const TZipSourceFile &file, const TStored &stored);
    void ReportTotals(const TPlan &plan);

    // base: the archive being updated (only read), or empty for a new one. plan: the files already handed to the
    // workers, or nullptr to plan here against the archive libzip opened.
    bool BuildArchive(const QString &work, const QString &base, const QList<TZipSourceFile> &files, TPlan *plan);
    bool RemoveFailedEntries(const QString &work, const QString &base);
    bool KeepOlderCopy(zip_t *archive, zip_uint64_t index, zip_t *old, const QString &name);
    bool AppendToArchive(const QString &work, TPlan &plan, TZipAppender &appender);
    bool CopyToPlace(const QString &work);
    bool SpanToPlace(const QString &work);
    bool MediumHoldsLastVolume() const;

private:
    TZipMaster &FOwner;
    QString FCurrent;
};

std::unique_ptr<TZipWorkerPool> TZipMaster::TImpl::MakePool(const QString &work, bool ownWriter)
{
    const int level = std::clamp(FOwner.AddCompLevel, 0, 9);
    // Compressed entries are encrypted by the workers as well; stored ones are left to libzip, which computes their
    // checksum from the bytes it copies. libzip cannot take over entries already encrypted with AES, and encrypts
    // them itself.
    const bool aes = FOwner.Encryption == TZipEncryption::Aes256;
    const bool workersEncrypt =
        (FOwner.AddOptions & AddEncrypt) != 0 && !FOwner.Password.isEmpty() && level > 0 && (ownWriter || !aes);
    auto pool = std::make_unique<TZipWorkerPool>(
        level, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), PoolBudget,
        QFileInfo(work).absolutePath(), workersEncrypt ? FOwner.Password.toUtf8() : QByteArray(), FOwner.Encryption);
    pool->KeepAesKeys(&AesKeys);
    return pool;
}

void TZipMaster::TImpl::Take(TPlan &plan, const TZipSourceFile &file, const TStored &stored)
{
    if (stored.Current) {
        TraceLine(QStringLiteral("Unverändert: %1").arg(file.Path));
        StoredPaths.append(file.Path);
        return;
    }
    plan.TotalSize += file.Size;
    // A large file that is only stored streams through libzip as it writes.
    if (FOwner.AddCompLevel > 0 || file.Size <= TZipWorkerPool::WholeFileLimit) {
        plan.Items.push_back({stored.Index, plan.Pool->Add(file), -1});
    } else {
        plan.Items.push_back({stored.Index, -1, static_cast<int>(plan.Streamed.size())});
        plan.Streamed.push_back(file);
    }
}

void TZipMaster::TImpl::ReportTotals(const TPlan &plan)
{
    FOwner.OnProgress(TZipProgressKind::TotalFiles2Process, QString(), static_cast<qint64>(plan.Items.size()));
    FOwner.OnProgress(TZipProgressKind::TotalSize2Process, QString(), plan.TotalSize);
}

bool TZipMaster::TImpl::AppendToArchive(const QString &work, TPlan &plan, TZipAppender &appender)
{
    ReportTotals(plan);
    plan.Pool->Start();
    // Every file of a compressed archive is packed by the pool.
    std::vector<TZipAppender::TItem> items;
    items.reserve(plan.Items.size());
    for (const TPlanned &planned : plan.Items)
        items.push_back({static_cast<int>(planned.Replaces), planned.Job});
    plan.Items = {};

    TraceLine(QStringLiteral("Schreibe Zipdatei %1").arg(work));
    const bool ok = appender.Write(*plan.Pool, plan.Pool->Password(), items);
    // Nothing of a file that could not be read went in; a replaced entry keeps its older copy.
    FailedEntries.clear();
    if (!ok) {
        if (FOwner.FCancelled || appender.Cancelled())
            Message(zmCancelled, QStringLiteral("Komprimieren abgebrochen: %1").arg(FOwner.ZipFileName));
        else
            Message(zmCreateFailed, QStringLiteral("Zipdatei %1 kann nicht geschrieben werden: %2")
                                        .arg(FOwner.ZipFileName, appender.Error()));
        return false;
    }
    for (const QString &name : appender.KeptOlder())
        Message(zmTrace, QStringLiteral("Die ältere Fassung bleibt im Archiv: %1").arg(name));
    return true;
}

bool TZipMaster::TImpl::BuildArchive(const QString &work, const QString &base, const QList<TZipSourceFile> &files,
                                     TPlan *given)
{
    const bool update = !base.isEmpty();
    const int level = std::clamp(FOwner.AddCompLevel, 0, 9);
    const bool encrypt = (FOwner.AddOptions & AddEncrypt) != 0 && !FOwner.Password.isEmpty();
    const QByteArray password = FOwner.Password.toUtf8();
    // Declared before the archive: the archive's sources use its pool until the archive is closed or discarded.
    TPlan own;
    TPlan &plan = given != nullptr ? *given : own;
    if (given == nullptr)
        plan.Pool = MakePool(work, false);
    int openError = 0;
    zip_t *archive = zip_open(QFile::encodeName(work).constData(), update ? 0 : ZIP_CREATE | ZIP_TRUNCATE, &openError);
    if (archive == nullptr) {
        if (update)
            Message(zmOpenArchive, QStringLiteral("Zipdatei %1 kann nicht gelesen werden: %2")
                                       .arg(FOwner.ZipFileName, OpenErrorText(openError)));
        else
            Message(zmCreateFailed,
                    QStringLiteral("Zipdatei kann nicht angelegt werden: %1").arg(OpenErrorText(openError)));
        return false;
    }

    if (given == nullptr) {
        // In an update only what is new or newer is compressed; everything else is copied as it is stored.
        for (const TZipSourceFile &file : files) {
            TStored stored;
            if (update) {
                stored.Index = zip_name_locate(archive, file.EntryName.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
                zip_stat_t st;
                if (stored.Index >= 0 &&
                    zip_stat_index(archive, static_cast<zip_uint64_t>(stored.Index), 0, &st) == 0) {
                    quint16 dosTime = 0;
                    quint16 dosDate = 0;
                    TZipDirectory::DosTimeOf(st.mtime, dosTime, dosDate);
                    stored.Current = TZipDirectory::Holds(dosDate, dosTime, static_cast<qint64>(st.size), file);
                }
            }
            Take(plan, file, stored);
        }
        plan.Pool->Close();
    }
    // No file is read before the totals are out, unless an appended update started early.
    ReportTotals(plan);
    plan.Pool->Start();
    TZipWorkerPool &pool = *plan.Pool;
    const bool workersEncrypt = !pool.Password().isEmpty();
    for (const TPlanned &item : plan.Items) {
        const bool packed = item.Job >= 0;
        // A copy: a source that cannot be added is freed at once, and with it the pool's copy.
        const TZipSourceFile file =
            packed ? pool.File(item.Job) : plan.Streamed[static_cast<std::size_t>(item.Streamed)];
        zip_source_t *source = packed ? TZipPackedSource::Create(archive, pool, item.Job, *this)
                                      : TZipFileSource::Create(archive, file, *this);
        zip_int64_t index = -1;
        if (source != nullptr) {
            if (item.Replaces >= 0) {
                index = zip_file_replace(archive, static_cast<zip_uint64_t>(item.Replaces), source, 0) == 0
                            ? item.Replaces
                            : -1;
            } else {
                index = zip_file_add(archive, file.EntryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
            }
            if (index < 0)
                zip_source_free(source);
        }
        if (index < 0) {
            Message(zmCreateFailed,
                    QStringLiteral("%1 kann nicht aufgenommen werden: %2").arg(file.Path, LibzipError(archive)));
            zip_error_clear(archive);
            continue;
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, (0100000u | file.Mode) << 16);
        zip_set_file_compression(archive, entry, level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level));
        if (encrypt)
            zip_file_set_encryption(archive, entry, LibzipEncryption(),
                                    packed && workersEncrypt ? nullptr : password.constData());
        else if (item.Replaces >= 0)
            zip_file_set_encryption(archive, entry, ZIP_EM_NONE, nullptr);
    }

    // libzip reports and asks for cancel only while it writes; between its own copies the user interface still
    // gets its turn here.
    zip_register_cancel_callback_with_state(
        archive, [](zip_t *, void *state) -> int { return static_cast<TImpl *>(state)->Pump() ? 0 : 1; }, nullptr,
        this);
    TraceLine(QStringLiteral("Schreibe Zipdatei %1").arg(work));
    if (zip_close(archive) != 0) {
        if (FOwner.FCancelled)
            Message(zmCancelled, QStringLiteral("Komprimieren abgebrochen: %1").arg(FOwner.ZipFileName));
        else
            Message(zmCreateFailed, QStringLiteral("Zipdatei %1 kann nicht geschrieben werden: %2")
                                        .arg(FOwner.ZipFileName, LibzipError(archive)));
        zip_discard(archive);
        return false;
    }
    return FailedEntries.isEmpty() || RemoveFailedEntries(work, base);
}

bool TZipMaster::TImpl::RemoveFailedEntries(const QString &work, const QString &base)
{
    // Entries whose file vanished or could not be read were stored empty; they must not pose as backups. In an
    // update the archive's older copy of such a file stays instead.
    int openError = 0;
    zip_t *archive = zip_open(QFile::encodeName(work).constData(), 0, &openError);
    if (archive == nullptr) {
        Message(zmCreateFailed,
                QStringLiteral("Zipdatei kann nicht bereinigt werden: %1").arg(OpenErrorText(openError)));
        return false;
    }
    zip_t *old = base.isEmpty() ? nullptr : zip_open(QFile::encodeName(base).constData(), ZIP_RDONLY, &openError);
    for (const QString &name : std::as_const(FailedEntries)) {
        const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        if (index < 0)
            continue;
        if (old == nullptr || !KeepOlderCopy(archive, static_cast<zip_uint64_t>(index), old, name))
            zip_delete(archive, static_cast<zip_uint64_t>(index));
    }
    const bool closed = zip_close(archive) == 0;
    if (!closed) {
        Message(zmCreateFailed, QStringLiteral("Zipdatei kann nicht bereinigt werden: %1").arg(LibzipError(archive)));
        zip_discard(archive);
    }
    if (old != nullptr)
        zip_discard(old);
    return closed;
}

bool TZipMaster::TImpl::KeepOlderCopy(zip_t *archive, zip_uint64_t index, zip_t *old, const QString &name)
{
    // The older copy is read whole first, its checksum checked: whatever it holds, writing the archive must not
    // fail because of it.
    constexpr zip_uint64_t Limit = 256 * 1024 * 1024;
    const zip_int64_t at = zip_name_locate(old, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    zip_stat_t st;
    if (at < 0 || zip_stat_index(old, static_cast<zip_uint64_t>(at), 0, &st) != 0 ||
        (st.valid & (ZIP_STAT_SIZE | ZIP_STAT_MTIME)) != (ZIP_STAT_SIZE | ZIP_STAT_MTIME) || st.size > Limit)
        return false;
    const QByteArray password = FOwner.Password.toUtf8();
    zip_file_t *file = zip_fopen_index_encrypted(old, static_cast<zip_uint64_t>(at), 0,
                                                 password.isEmpty() ? nullptr : password.constData());
    if (file == nullptr)
        return false;
    QByteArray bytes(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file, bytes.data(), st.size);
    char probe;
    // Reading one byte past the end makes libzip compare the checksum.
    const bool whole = got == static_cast<zip_int64_t>(st.size) && zip_fread(file, &probe, 1) == 0;
    zip_fclose(file);
    zip_source_t *source = whole ? TZipMemorySource::Create(archive, std::move(bytes), st.mtime) : nullptr;
    if (source == nullptr)
        return false;
    if (zip_file_replace(archive, index, source, 0) != 0) {
        zip_source_free(source);
        return false;
    }
    const int level = std::clamp(FOwner.AddCompLevel, 0, 9);
    const bool encrypt = (FOwner.AddOptions & AddEncrypt) != 0 && !password.isEmpty();
    zip_set_file_compression(archive, index, level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             static_cast<zip_uint32_t>(level));
    zip_file_set_encryption(archive, index, encrypt ? LibzipEncryption() : ZIP_EM_NONE,
                            encrypt ? password.constData() : nullptr);
    Message(zmTrace, QStringLiteral("Die ältere Fassung bleibt im Archiv: %1").arg(name));
    return true;
}

bool TZipMaster::TImpl::CopyToPlace(const QString &work)
{
    // On the same file system the finished archive is moved into place in one step, replacing an old one only now.
    const qint64 size = QFileInfo(work).size();
    // A new archive holds the user's files, maybe unencrypted: readable by its owner only, like the log. An
    // updated one keeps the rights it was given.
    const QFileInfo existing(FOwner.ZipFileName);
    const QFileDevice::Permissions rights =
        existing.exists() ? existing.permissions() : QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile::setPermissions(work, rights);
    if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(FOwner.ZipFileName).constData()) == 0) {
        FOwner.OnProgress(TZipProgressKind::ExtraUpdate, FOwner.ZipFileName, size);
        Pump();
        return true;
    }
    // Otherwise a copy; the old archive at the destination (in an update) stays until the new one is complete.
    QFile in(work);
    QSaveFile out(FOwner.ZipFileName);
    const QString failed = QStringLiteral("Zipdatei kann nicht nach %1 kopiert werden: %2");
    if (!in.open(QIODevice::ReadOnly)) {
        Message(zmCopyFailed, failed.arg(FOwner.ZipFileName, in.errorString()));
        return false;
    }
    if (!out.open(QIODevice::WriteOnly)) {
        Message(zmCopyFailed, failed.arg(FOwner.ZipFileName, out.errorString()));
        return false;
    }
    for (;;) {
        const QByteArray chunk = in.read(CopyChunk);
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size()) {
            Message(zmCopyFailed, failed.arg(FOwner.ZipFileName, out.errorString()));
            out.cancelWriting();
            return false;
        }
        FOwner.OnProgress(TZipProgressKind::ExtraUpdate, FOwner.ZipFileName, chunk.size());
        if (!Pump()) {
            out.cancelWriting();
            Message(zmCancelled, QStringLiteral("Kopieren abgebrochen: %1").arg(FOwner.ZipFileName));
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError || !out.commit()) {
        Message(zmCopyFailed, failed.arg(FOwner.ZipFileName, out.errorString()));
        return false;
    }
    QFile::setPermissions(FOwner.ZipFileName, rights);
    return true;
}

bool TZipMaster::TImpl::SpanToPlace(const QString &work)
{
    TZipSplitWriter writer(*Medium, FOwner.Prompts);
    writer.Erase = (FOwner.AddOptions & AddDiskSpanErase) != 0;
    writer.OnProgress = [this](qint64 bytes) {
        FOwner.OnProgress(TZipProgressKind::ExtraUpdate, FOwner.ZipFileName, bytes);
        return Pump();
    };
    writer.OnError = [this](int code, const QString &text) { Message(FOwner.FCancelled ? zmCancelled : code, text); };
    writer.OnTrace = [this](const QString &text) { TraceLine(text); };
    const bool ok = writer.Write(work, FOwner.ZipFileName);
    SpannedHash = writer.LastVolumeHash();
    SpannedWhole = writer.WrittenWhole();
    return ok;
}

bool TZipMaster::TImpl::MediumHoldsLastVolume() const
{
    QFile volume(FOwner.ZipFileName);
    if (SpannedHash.isEmpty() || !volume.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&volume) && hash.result() == SpannedHash;
}

TZipMaster::TZipMaster()
    : FImpl(std::make_unique<TImpl>(*this))
{}

TZipMaster::~TZipMaster() = default;

void TZipMaster::SetSpanMedium(std::shared_ptr<TZipSpanMedium> medium)
{
    FImpl->Medium = medium ? std::move(medium) : std::make_shared<TZipDiskMedium>();
}

int TZipMaster::Add()
{
    FCancelled = false;
    FWritten = false;
    FNothingFound = false;
    FStoredFiles.clear();
    TImpl &d = *FImpl;
    d.Errors = 0;
    d.AesKeys.Clear();
    d.StoredPaths.clear();
    d.FailedEntries.clear();
    d.SpannedCopy.reset();
    d.SpannedFolder.reset();
    d.SpannedFor.clear();
    d.SpannedHash.clear();

    const bool span = (AddOptions & (AddDiskSpan | AddDiskSpanErase)) != 0;
    const QString base = UpdateSource.isEmpty() ? ZipFileName : UpdateSource;
    const bool update = !span && (AddOptions & AddUpdate) != 0 && QFileInfo(base).isFile();
    d.TraceLine(QStringLiteral("%1: %2").arg(update ? QStringLiteral("Aktualisiere") : QStringLiteral("Erstelle"),
                                             ZipFileName));

    TZipFileSpecs specs;
    specs.IncludeHidden = (AddOptions & AddHiddenFiles) != 0;
    specs.KeepDirNames = (AddOptions & AddDirNames) != 0;
    specs.OnNoMatch = [&d](const QString &spec) {
        d.Message(zmNoFiles, QStringLiteral("Keine Datei gefunden: %1").arg(spec));
    };
    specs.OnUnreadableName = [&d](const QString &path) {
        d.Message(zmOpenFailed, QStringLiteral("Datei %1 kann nicht gelesen werden: Ihr Name ist kein gültiger Text "
                                               "in der Zeichenkodierung des Systems")
                                    .arg(path));
    };
    const QString tempDir = TempDir.isEmpty() || !QFileInfo(TempDir).isDir() ? QDir::tempPath() : TempDir;
    auto workFolder = std::make_unique<TZipWorkFolder>(tempDir);
    auto work = std::make_unique<QTemporaryFile>(
        QDir(tempDir).filePath(TZipWorkFolder::WorkPrefix + QStringLiteral("XXXXXX.tmp")));
    bool ok = work->open();
    if (ok)
        work->close();
    // An update of a compressed archive appends what is new, the old entries copied while the files are looked up;
    // anything else is written whole, by libzip unless it is a new compressed archive.
    TZipDirectory directory;
    TZipAppender appender(d);
    bool append = ok && update && AddCompLevel > 0 && directory.Read(base) && TZipAppender::HasRoom(directory) &&
                  appender.Begin(base, directory, work->fileName());
    // An appended update hands its files to the workers while the rest are still being looked up. Otherwise no file
    // is read before the totals are out (a file that vanishes after it was found is then reliably reported), and an
    // update written whole by libzip plans against the archive libzip opened.
    TImpl::TPlan plan;
    if (append) {
        plan.Pool = d.MakePool(work->fileName(), true);
        plan.Pool->Start();
    }
    QList<TZipSourceFile> files = specs.Expand(FSpecArgs, [&](const TZipSourceFile &file) {
        if (!append)
            return;
        TImpl::TStored stored;
        stored.Index = directory.Find(file.EntryName.toUtf8());
        stored.Current = stored.Index >= 0 &&
                         TZipDirectory::Holds(directory.Records()[static_cast<std::size_t>(stored.Index)], file);
        d.Take(plan, file, stored);
    });
    if (append)
        plan.Pool->Close();
    if (append && !TZipAppender::Fits(directory, plan.TotalSize, plan.Items.size())) {
        // Too close to the limits of a plain archive: libzip writes it whole, with ZIP64 where needed.
        appender.Abandon();
        append = false;
        plan = TImpl::TPlan();
        d.StoredPaths.clear();
    }
    // A new compressed archive is written the same way, onto nothing, unless it needs ZIP64 or goes onto media.
    bool fresh = false;
    if (ok && !update && !span && AddCompLevel > 0 && !files.isEmpty()) {
        qint64 total = 0;
        for (const TZipSourceFile &file : std::as_const(files))
            total += file.Size;
        fresh = TZipAppender::Fits(TZipDirectory(), total, static_cast<std::size_t>(files.size())) &&
                appender.BeginNew(work->fileName());
        if (fresh) {
            plan.Pool = d.MakePool(work->fileName(), true);
            plan.Items.reserve(static_cast<std::size_t>(files.size()));
            plan.Pool->Reserve(static_cast<std::size_t>(files.size()));
            for (const TZipSourceFile &file : std::as_const(files))
                d.Take(plan, file, {});
            plan.Pool->Close();
        }
    }
    const bool nothingFound = files.isEmpty();
    // The planned archives hold their own copies of the files from here on.
    if (append || fresh)
        files = {};

    if (ok && nothingFound && !update) {
        // libzip writes no archive without entries; say so instead of failing at the copy.
        ok = false;
        FNothingFound = true;
        d.Message(zmNoFiles, QStringLiteral("Keine Dateien zum Komprimieren gefunden: %1").arg(ZipFileName));
        OnProgress(TZipProgressKind::TotalFiles2Process, QString(), 0);
        OnProgress(TZipProgressKind::TotalSize2Process, QString(), 0);
    } else if (!ok) {
        d.Message(
            zmCreateFailed,
            QStringLiteral("Arbeitsdatei in %1 kann nicht angelegt werden: %2").arg(tempDir, work->errorString()));
        OnProgress(TZipProgressKind::TotalFiles2Process, QString(), 0);
        OnProgress(TZipProgressKind::TotalSize2Process, QString(), 0);
    } else {
        if (update && !append) {
            QFile::remove(work->fileName());
            ok = QFile::copy(base, work->fileName());
            if (!ok)
                d.Message(zmOpenArchive, QStringLiteral("Zipdatei %1 kann nicht gelesen werden").arg(base));
        }
        if (ok && (append || fresh))
            ok = d.AppendToArchive(work->fileName(), plan, appender);
        else if (ok)
            ok = d.BuildArchive(work->fileName(), update ? base : QString(), files, plan.Pool ? &plan : nullptr);
        else {
            OnProgress(TZipProgressKind::TotalFiles2Process, QString(), 0);
            OnProgress(TZipProgressKind::TotalSize2Process, QString(), 0);
        }
    }

    if (ok) {
        const qint64 size = QFileInfo(work->fileName()).size();
        OnProgress(TZipProgressKind::NewExtra, ZipFileName, size);
        d.TraceLine(QStringLiteral("Kopiere nach %1").arg(ZipFileName));
        ok = span ? d.SpanToPlace(work->fileName()) : d.CopyToPlace(work->fileName());
        if (ok && span) {
            d.SpannedCopy = std::move(work);
            d.SpannedFolder = std::move(workFolder);
            d.SpannedFor = ZipFileName;
        }
    }
    FWritten = ok;
    OnProgress(TZipProgressKind::EndOfBatch, QString(), 0);

    if (ok && (AddOptions & AddMove) != 0)
        FStoredFiles = d.StoredPaths;
    return d.Errors;
}

int TZipMaster::Test()
{
    FCancelled = false;
    TImpl &d = *FImpl;
    d.Errors = 0;
    const bool spanned = d.SpannedCopy && d.SpannedFor == ZipFileName;
    d.TraceLine(QStringLiteral("Teste %1").arg(ZipFileName));
    // A spanned archive is tested from the medium: its last volume (the one in the drive) must hold what was written.
    // The entries are read from the medium when the archive fits onto it, else from the copy that was split.
    if (spanned && !d.MediumHoldsLastVolume())
        d.Message(zmEntryError,
                  QStringLiteral("Die Datei %1 auf dem Datenträger fehlt oder enthält nicht, was geschrieben wurde")
                      .arg(ZipFileName));
    const QString path = spanned && !d.SpannedWhole ? d.SpannedCopy->fileName() : ZipFileName;

    // The sum of the entries' sizes gives the test's progress its own scale.
    qint64 total = 0;
    int openError = 0;
    // Read from the directory as stored where it can be; libzip's own view of it costs far more per entry.
    if (TZipDirectory directory; directory.Read(path)) {
        for (const TZipDirectory::TRecord &record : directory.Records())
            total += record.Size;
    } else if (zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &openError)) {
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) == 0)
                total += static_cast<qint64>(st.size);
        }
        zip_discard(archive);
    }
    OnProgress(TZipProgressKind::TotalSize2Process, QString(), total);

    TZipArchiveTester tester;
    tester.Threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    QString current;
    tester.OnEntry = [&](const QString &entry, qint64 size) {
        current = entry;
        d.TraceLine(QStringLiteral("Teste %1").arg(entry));
        OnProgress(TZipProgressKind::NewFile, entry, size);
        d.Pump();
    };
    tester.OnProgress = [&](qint64 bytes) {
        if (bytes > 0)
            OnProgress(TZipProgressKind::ProgressUpdate, current, bytes);
        return d.Pump();
    };
    tester.OnError = [&d](int code, const QString &text) { d.Message(code, text); };
    tester.OnPasswordError = [this](QString &password) { OnPasswordError(password); };
    tester.AesKeys = &d.AesKeys;
    tester.Run(path, ZipFileName, Password);
    // The copy of a spanned archive served its test; it may be large.
    d.SpannedCopy.reset();
    d.SpannedFor.clear();
    d.AesKeys.Clear();
    OnProgress(TZipProgressKind::EndOfBatch, QString(), 0);
    return d.Errors;
}

void TZipMaster::Cancel()
{
    FCancelled = true;
}

int TZipMaster::DeleteStoredFiles()
{
    int failures = 0;
    for (const QString &path : std::as_const(FStoredFiles)) {
        if (!QFile::remove(path) && QFileInfo::exists(path)) {
            ++failures;
            OnMessage(zmDeleteFailed, QStringLiteral("Datei %1 kann nicht gelöscht werden").arg(path));
        }
    }
    FStoredFiles.clear();
    return failures;
}

bool TZipMaster::CanRead(const QString &path)
{
    int openError = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError);
    if (archive == nullptr)
        return false;
    zip_discard(archive);
    return true;
}

int TZipMaster::DllVersion()
{
    const QStringList parts = QString::fromLatin1(zip_libzip_version()).split(QLatin1Char('.'));
    int version = 0;
    for (int i = 0; i < 3; ++i)
        version = version * 100 + (i < parts.size() ? parts[i].toInt() : 0);
    return version;
}
