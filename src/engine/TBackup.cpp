/*
 * Drives one backup job through the zip component: it configures the component, adds the listed
 * files, tests the archive when asked, and translates the component's progress into backup events.
 * DoZip and DoAdd run one job, and ZipNew, ZipSpan and ZipUpdate choose its options. While the job
 * runs, Progress follows the phases zipping, copying and testing in FState and keeps the counters
 * up to date. Raise passes each event to OnBackupEvent with only the counters that the event kind
 * carries. FSucceeded, FTestFailed and FDeclined hold the last job's outcome for the caller.
 */
#include "engine/TBackup.h"

#include "platform/TDriveTypes.h"

#include "engine/zip/TZipMaster.h"
#include "platform/TUserPrompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

namespace {

// Counters an event carries; the others are passed as zero.
enum : unsigned {
    // Bit flags that are combined into a mask per event kind.
    cFileDone = 1,
    cFileSize = 2,
    cFileNumber = 4,
    cTotalFiles = 8,
    cBatchDone = 16,
    cTotalSize = 32,
    // The union of all six bits: 1+2+4+8+16+32.
    cAll = 63,
};

unsigned CountersOf(TBackupEventKind kind)
{
    switch (kind) {
    case bkCompressFile:
        // For example, bkCompressFile carries everything except the progress within the file (63 &
        // ~1 = 62).
        return cAll & ~cFileDone;
    case bkTestFile:
        // That is 2|8|16|32 = 58: test events carry no file number and no bytes done in the
        // current file.
        return cFileSize | cTotalFiles | cBatchDone | cTotalSize;
    case bkProgress:
        return cAll;
    case bkArchiveName:
        return 0;
    default:
        // Any other kind carries only the file number and the total file count (4|8 = 12).
        return cFileNumber | cTotalFiles;
    }
}

} // namespace

TBackup::TBackup(TUserPrompts *prompts)
    : FZipMaster(std::make_unique<TZipMaster>())
{
    // Files that exceed the size limit are reported through OnMessage rather than stopping the
    // listing.
    FFiles.OnFileTooBig = [this](TFilesList &, const QString &fileName, qint64 size) { FileTooBig(fileName, size); };
    // The forwarding lambda reads ProcessMessages at call time, so it may be set or changed after
    // construction.
    FFiles.ProcessMessages = [this] {
        if (ProcessMessages)
            ProcessMessages();
    };
    // When the component reports a wrong password, it is answered with the password that is
    // already set.
    FZipMaster->OnPasswordError = [this](QString &password) { password = FZipMaster->Password; };
    FZipMaster->ProcessMessages = [this] {
        if (ProcessMessages)
            ProcessMessages();
    };
    SetPrompts(prompts);
}

TBackup::~TBackup() = default;

void TBackup::SetPrompts(TUserPrompts *prompts)
{
    FPrompts = prompts;
    FZipMaster->Prompts = prompts;
}

void TBackup::SetDestDir(const QString &directory)
{
    FDestDir = directory;
    // A trailing slash is removed except from the root: "/mnt/b/" becomes "/mnt/b", while "/"
    // stays as it is.
    if (FDestDir.size() > 1 && FDestDir.endsWith(u'/'))
        FDestDir.chop(1);
}

QString TBackup::TempDir() const
{
    return FZipMaster->TempDir;
}

void TBackup::SetTempDir(const QString &directory)
{
    // An empty or non-existing directory is ignored, and the previous temporary directory stays in
    // use.
    if (!directory.isEmpty() && QFileInfo(directory).isDir())
        FZipMaster->TempDir = directory;
}

QString TBackup::Password() const
{
    return FZipMaster->Password;
}

void TBackup::SetPassword(const QString &password)
{
    FZipMaster->Password = password;
}

void TBackup::SetEncryption(TZipEncryption encryption)
{
    FZipMaster->Encryption = encryption;
}

void TBackup::SetCompression(int compression)
{
    // Maps the index 0..3 to the component's levels, e.g. 2 gives level 5. Other values leave the
    // level unchanged.
    static const int levels[] = {0, 1, 5, 9};
    if (compression >= 0 && compression <= 3)
        FZipMaster->AddCompLevel = levels[compression];
}

int TBackup::CompLevel() const
{
    return FZipMaster->AddCompLevel;
}

int TBackup::DllVersion()
{
    return TZipMaster::DllVersion();
}

QString TBackup::TooBigText(const QString &path, qint64 size)
{
    // Bytes are converted to GiB and rounded to three decimals. For example, 4500000000 bytes give
    // 4.19095… GiB, which becomes 4.191 and is shown as "4,191" in a German locale.
    const double gib = std::nearbyint(double(size) / (1024.0 * 1024.0 * 1024.0) * 1000.0) / 1000.0;
    // The shortest general form: the user's decimal separator, no thousands grouping.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return QStringLiteral("Datei ist zu groß (%1 GB): %2")
        .arg(locale.toString(gib, 'g', QLocale::FloatingPointShortest), path);
}

void TBackup::FileTooBig(const QString &fileName, qint64 size)
{
    if (OnMessage)
        OnMessage(1000, TooBigText(fileName, size));
}

void TBackup::Cancel()
{
    // The flag and the component are both set. DoAdd clears FCancelled at its start.
    FCancelled = true;
    FZipMaster->Cancel();
}

void TBackup::ZipNew(const QString &fileName)
{
    DoZip(fileName, AddDirNames | AddHiddenFiles);
}

void TBackup::ZipSpan(const QString &fileName, bool erase)
{
    // erase selects AddDiskSpanErase instead of AddDiskSpan.
    DoZip(fileName, AddDirNames | AddHiddenFiles | (erase ? AddDiskSpanErase : AddDiskSpan));
}

void TBackup::ZipUpdate(const QString &fileName, const QString &baseName)
{
    // base is the archive to update from. Without baseName it is the target itself. For example,
    // ZipUpdate("b.zip", "a.zip") in /d reads /d/a.zip and writes /d/b.zip.
    const QString base = FDestDir + u'/' + (baseName.isEmpty() ? fileName : baseName);
    const bool exists = QFileInfo::exists(base);
    const bool cdRom = FDrives != nullptr && FDrives->DriveType(FDestDir) == TDriveType::CDROM;
    // This guard clears UpdateSource on every way out, including exceptions.
    struct Source
    {
        TZipMaster &Zip;
        ~Source() { Zip.UpdateSource.clear(); }
    } source{*FZipMaster};
    FZipMaster->UpdateSource = baseName.isEmpty() ? QString() : base;
    // Updating is only asked for when the base archive exists and the destination is not a CD-ROM;
    // otherwise a new archive is written.
    DoZip(fileName, AddDirNames | AddHiddenFiles | (exists && !cdRom ? AddUpdate : 0u));
    // The old archive is removed only once the new one exists.
    if (!baseName.isEmpty() && QFileInfo::exists(FDestDir + u'/' + fileName))
        QFile::remove(base);
}

void TBackup::Raise(TBackupEventKind kind, const QString &fileName)
{
    if (!OnBackupEvent)
        return;
    const unsigned c = CountersOf(kind);
    const auto pick = [c](unsigned bit, qint64 value) { return (c & bit) ? value : qint64(0); };
    // Counters outside the kind's mask are passed as 0.
    OnBackupEvent(*this, kind, fileName, pick(cFileDone, FFileDone), pick(cFileSize, FFileSize),
                  pick(cFileNumber, FFileNumber), pick(cTotalFiles, FTotalFiles), pick(cBatchDone, FBatchDone),
                  pick(cTotalSize, FTotalSize));
}

void TBackup::DoZip(const QString &fileName, unsigned options)
{
    // This guard resets FBusy and FState on every return, including a declined overwrite and an
    // exception.
    struct Reset
    {
        TBackup &Self;
        ~Reset()
        {
            Self.FBusy = false;
            Self.FState = bsIdle;
        }
    } reset{*this};
    FState = bsZipping;
    FBusy = true;
    FSucceeded = false;
    FTestFailed = false;
    FDeclined = false;

    TZipMaster &zip = *FZipMaster;
    // The callbacks are installed anew for each job, so they always report to this object.
    zip.OnProgress = [this](TZipProgressKind kind, const QString &name, qint64 number) {
        Progress(int(kind), name, number);
    };
    zip.OnMessage = [this](int code, const QString &text) {
        if (OnMessage)
            OnMessage(code, text);
    };
    zip.Trace = Trace;
    // A set password implies encryption. MoveFiles adds the component's move option.
    if (!zip.Password.isEmpty())
        options |= AddEncrypt;
    if (MoveFiles)
        options |= AddMove;
    zip.AddOptions = options;

    const QString archive = FDestDir + u'/' + fileName;
    // Only spanned archives ask before overwriting an existing file.
    if ((options & (AddDiskSpan | AddDiskSpanErase)) && QFileInfo::exists(archive)) {
        const TPrompt question{TPromptKind::Warning,
                               QStringLiteral("Die Datei %1 existiert bereits.\rSoll die bestehende Datei "
                                              "überschrieben werden?")
                                   .arg(QDir::toNativeSeparators(archive)),
                               pbOK | pbCancel, 0, pbCancel};
        // Without prompts the overwrite counts as declined. FDeclined is set and no archive is
        // written.
        if (!FPrompts || FPrompts->Show(question) != pbOK) {
            FDeclined = true;
            return;
        }
        // The old file is deleted before zipping starts.
        QFile::remove(archive);
    }
    zip.ZipFileName = archive;
    // Raised only after ZipFileName is set, so handlers can read the final name.
    Raise(bkArchiveName);
    QStringList specs;
    FFiles.GetFileSpecs(specs);
    DoAdd(specs);
}

void TBackup::DoAdd(const QStringList &specs)
{
    FCancelled = false;
    FFileNumber = 0;
    Raise(bkStart);

    TZipMaster &zip = *FZipMaster;
    zip.FSpecArgs = specs;
    // Add returns the number of errors while adding files.
    const int addErrors = zip.Add();
    int testErrors = 0;
    // Where nothing was found no archive exists that could be tested.
    if (Test && !zip.NothingFound()) {
        Raise(bkTestStart, zip.ZipFileName);
        FState = bsTesting;
        // When the test throws, the state is reset before the exception is passed on.
        try {
            testErrors = zip.Test();
        } catch (...) {
            FState = bsIdle;
            throw;
        }
        FState = bsIdle;
    }
    FTestFailed = testErrors > 0;
    // Success needs no errors from adding or testing and no cancel, whether it came through Cancel
    // here or inside the component.
    FSucceeded = addErrors == 0 && testErrors == 0 && !FCancelled && !zip.Cancelled();
    Raise(bkEnd);
}

bool TBackup::ArchiveWritten() const
{
    return FZipMaster->Written();
}

bool TBackup::NothingToBackUp() const
{
    return FZipMaster->NothingFound();
}

int TBackup::DeleteMovedFiles()
{
    // Only a whole archive, tested where the set tests, may cost the originals.
    if (!MoveFiles || !FSucceeded)
        return 0;
    return FZipMaster->DeleteStoredFiles();
}

bool TBackup::ArchiveReadable(const QString &path)
{
    return TZipMaster::CanRead(path);
}

void TBackup::Progress(int kind, const QString &name, qint64 number)
{
    // Follows the component's phases in FState. The usual order while zipping is: the totals,
    // NewFile and updates for each file, then NewExtra when copying into place begins (the state
    // becomes bsCopying), and EndOfBatch, which raises bkCopyEnd.
    switch (TZipProgressKind(kind)) {
    case TZipProgressKind::NewFile:
        FFileDone = 0;
        // The total and the file size arrive before any progress, so the counters for the file
        // start at 0.
        FFileSize = number;
        if (FState == bsZipping) {
            ++FFileNumber;
            Raise(bkCompressFile, name);
        } else if (FState == bsTesting) {
            Raise(bkTestFile, name);
        }
        break;
    case TZipProgressKind::ProgressUpdate:
    case TZipProgressKind::ExtraUpdate:
        // Bytes count both toward the current file and toward the whole batch.
        FFileDone += number;
        FBatchDone += number;
        Raise(bkProgress, name);
        break;
    case TZipProgressKind::EndOfBatch:
        if (FState == bsZipping) {
            // The component announces every copy into place (NewExtra); without one nothing was copied.
            Raise(bkCompressEnd);
            FState = bsIdle;
        } else if (FState == bsCopying) {
            // bsCopying is left in place here. DoZip's guard or the start of testing replaces it.
            Raise(bkCopyEnd);
        } else if (FState == bsTesting) {
            Raise(bkTestEnd);
            FState = bsIdle;
        }
        break;
    case TZipProgressKind::TotalFiles2Process:
        FTotalFiles = number;
        break;
    case TZipProgressKind::TotalSize2Process:
        FTotalSize = number;
        FBatchDone = 0;
        break;
    case TZipProgressKind::NewExtra:
        // The copy phase has its own total size, so the batch progress restarts at 0.
        FTotalSize = number;
        FBatchDone = 0;
        if (FState == bsZipping) {
            Raise(bkCompressEnd);
            FState = bsCopying;
            Raise(bkCopyStart, FZipMaster->ZipFileName);
        }
        break;
    }
}
