#pragma once

#include "engine/TDirList.h"
#include "engine/zip/TZipEncryption.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TZipMaster;
class TUserPrompts;
class TDriveTypes;

enum TBackupEventKind : std::uint8_t {
    bkStart = 0,
    bkEnd = 1,
    bkCompressFile = 2,
    bkTestFile = 3,
    bkProgress = 4,
    bkArchiveName = 5,
    bkTestStart = 6,
    bkCompressEnd = 7,
    bkCopyStart = 8,
    bkCopyEnd = 9,
    bkTestEnd = 10,
};

enum TBackupState { bsIdle = 0, bsZipping = 1, bsCopying = 2, bsTesting = 3 };

class TBackup;

// sender, kind, file name, FileDone, FileSize, FileNumber, TotalFiles, BatchDone, TotalSize
using TBackupEvent =
    std::function<void(TBackup &sender, TBackupEventKind kind, const QString &fileName, qint64 fileDone,
                       qint64 fileSize, qint64 fileNumber, qint64 totalFiles, qint64 batchDone, qint64 totalSize)>;
// code (above 0 for errors), text
using TBackupMessageEvent = std::function<void(int code, const QString &text)>;

// The archive engine: owns the source collection, writes a new, spanned or updated archive from it with the zip
// component, tests it, and turns the component's reports into backup events.
class TBackup
{
public:
    // The prompts are borrowed; they ask before a spanned archive overwrites a file and for the next medium.
    explicit TBackup(TUserPrompts *prompts = nullptr);
    ~TBackup();
    TBackup(const TBackup &) = delete;
    TBackup &operator=(const TBackup &) = delete;

    TDirList &Files() { return FFiles; }
    TZipMaster &ZipMaster() { return *FZipMaster; }
    void SetPrompts(TUserPrompts *prompts);
    // Tells which folders lie on a CD-ROM drive, where an archive is never updated. Unset: every drive is fixed.
    void SetDriveTypes(const TDriveTypes *drives) { FDrives = drives; }

    QString DestDir() const { return FDestDir; }
    void SetDestDir(const QString &directory); // one trailing "/" removed
    QString TempDir() const;
    void SetTempDir(const QString &directory); // ignored unless it names an existing folder
    QString Password() const;
    void SetPassword(const QString &password);
    // The method entries are encrypted with when there is a password.
    void SetEncryption(TZipEncryption encryption);
    // 0 "keine", 1 "minimal", 2 "mittel", 3 "maximal" give the levels 0, 1, 5, 9; other values change nothing.
    void SetCompression(int compression);
    int CompLevel() const;

    bool Trace = false;
    bool MoveFiles = false;
    bool Test = true;

    bool Cancelled() const { return FCancelled; }
    bool Busy() const { return FBusy; }
    TBackupState State() const { return FState; }
    qint64 FileNumber() const { return FFileNumber; }
    qint64 TotalFiles() const { return FTotalFiles; }
    qint64 FileSize() const { return FFileSize; }
    qint64 FileDone() const { return FFileDone; }
    qint64 TotalSize() const { return FTotalSize; }
    qint64 BatchDone() const { return FBatchDone; }
    // The last operation wrote a complete archive (and, with Test, tested it) without any error or cancel.
    bool Succeeded() const { return FSucceeded; }
    // The last operation put a complete archive in place (single files may have been left out with a warning).
    bool ArchiveWritten() const;
    // The last operation found nothing to put into a new archive and wrote none.
    bool NothingToBackUp() const;
    // The test after the last operation found an error.
    bool TestFailed() const { return FTestFailed; }
    // The last operation was a spanned one whose overwrite question was declined: nothing was done.
    bool Declined() const { return FDeclined; }
    // With MoveFiles: deletes the source files the last operation stored, if it succeeded. The caller calls this
    // once the archive is safely at its final place; the engine itself never deletes a source. Returns the number of
    // files that could not be deleted.
    int DeleteMovedFiles();
    // Whether an existing archive can be opened and its directory read.
    static bool ArchiveReadable(const QString &path);

    TBackupEvent OnBackupEvent;
    TBackupMessageEvent OnMessage;
    // Between units of work.
    std::function<void()> ProcessMessages;

    // File names without a path; the archive is DestDir + "/" + file name.
    void ZipNew(const QString &fileName);
    void ZipSpan(const QString &fileName, bool erase);
    // baseName, when given, is the archive to update under another name (the parked oldest of a rotation); it is
    // removed once the updated archive is in place as fileName, and left untouched otherwise.
    void ZipUpdate(const QString &fileName, const QString &baseName = QString());
    void Cancel();

    static int DllVersion();
    // "Datei ist zu groß (" + size in GiB + " GB): " + path
    static QString TooBigText(const QString &path, qint64 size);

private:
    void DoZip(const QString &fileName, unsigned options);
    void DoAdd(const QStringList &specs);
    void Progress(int kind, const QString &name, qint64 number);
    void Raise(TBackupEventKind kind, const QString &fileName = QString());
    void FileTooBig(const QString &fileName, qint64 size);

    TDirList FFiles;
    std::unique_ptr<TZipMaster> FZipMaster;
    TUserPrompts *FPrompts = nullptr;
    QString FDestDir;
    bool FCancelled = false;
    bool FBusy = false;
    const TDriveTypes *FDrives = nullptr;
    bool FSucceeded = false;
    bool FTestFailed = false;
    bool FDeclined = false;
    TBackupState FState = bsIdle;
    qint64 FFileNumber = 0;
    qint64 FTotalFiles = 0;
    qint64 FFileSize = 0;
    qint64 FFileDone = 0;
    qint64 FTotalSize = 0;
    qint64 FBatchDone = 0;
};
