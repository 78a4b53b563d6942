#pragma once

#include "engine/TBackup.h"
#include "engine/TRunCommands.h"
#include "engine/TRunOutcome.h"
#include "engine/TRunReport.h"
#include "platform/TDateTime.h"
#include "platform/TRunPriority.h"

#include <QString>
#include <functional>
#include <memory>

class TCustomBackupFile;
class TBackupLog;
class TRunView;
class TUserPrompts;
class TClock;
class TRemoteCopy;
class TDriveTypes;
class TBackupNaming;

// One backup run of the current set: collects the sources, writes the log, chooses the archive name, drives the
// archive engine and reports everything through the view. Owns the archive engine and the log writer for the life of
// the program; the record is borrowed and may be replaced between runs.
class TBackupRun
{
public:
    TBackupRun(TRunView &view, TUserPrompts &prompts);
    ~TBackupRun();
    TBackupRun(const TBackupRun &) = delete;
    TBackupRun &operator=(const TBackupRun &) = delete;

    void SetRecord(TCustomBackupFile *record) { FRecord = record; }
    void SetClock(const TClock *clock);
    // Without one, a set that copies to an FTP server fails with an error.
    void SetRemoteCopy(TRemoteCopy *remote) { FRemote = remote; }

    // Gives the destination's status kind (removable, CD-ROM, network or fixed drive) and keeps the engine from
    // updating an archive on a CD-ROM. Unset: every drive is fixed.
    void SetDriveTypes(const TDriveTypes *drives);
    // The priority of the threads doing the run's work; the set's class is applied at each start, and a class set
    // during a run reaches every one of them.
    TRunPriority &Priority() { return FPriority; }
    // Whether the thread that calls RunBackup takes the set's priority too. Never for a window's thread: an
    // ordinary user could not bring it back to normal, and every later run would keep a low priority.
    void SetPriorityOnOwnThread(bool on) { FPriorityOnOwnThread = on; }
    // The set's next scheduled time; throws when there is none. Without it no "nächstes Backup" line is written.
    std::function<TDateTime(const TCustomBackupFile &set)> NextBackupTime;

    TBackup &Backup() { return *FBackup; }
    TRunCommands &Commands() { return *FCommands; }
    TBackupLog &Log() { return *FLog; }

    // One run of the current set. Errors are shown through the prompts; nothing is thrown.
    void RunBackup(bool Automatic);
    // The action "au&sführen": a manual run. Returns whether the user ticked "Auto-&Shutdown" during it.
    bool ActionExecBackupExecute();
    // Cancels the archive operation under way.
    void ActionCancelBackupExecute();

    bool Busy() const;
    // Between the start and the end of RunBackup, commands before and after included.
    bool Running() const { return FRunning; }
    bool Cancelled() const;
    // How the last run ended, as the post-command and the set's stored outcome see it.
    TRunOutcome Outcome() const;
    // Where the last run put its archive; empty when it put none there (or the archive went to a server).
    QString ArchivePath() const { return FArchivePath; }

    // Outcome of the last run.
    bool BackupWarnings() const { return FBackupWarnings; }
    bool Failed() const { return !FErrorText.isEmpty(); }
    QString ErrorText() const { return FErrorText; }
    // Result, text and archive of the last run, as the set keeps them.
    const TRunReport &Report() const { return FReport; }
    qint64 SourceBytes() const { return FSourceBytes; }
    double BytesRead() const { return FBytesRead; }

    // Handlers of the archive engine's events and messages.
    void FBackupEvent(TBackupEventKind kind, const QString &fileName, qint64 fileDone, qint64 fileSize,
                      qint64 fileNumber, qint64 totalFiles, qint64 batchDone, qint64 totalSize);
    void FZipMasterMessage(int code, const QString &text);

private:
    void Steps();
    void SetProgress(int position);
    void WriteToDestination(TCustomBackupFile &set);
    void UpdateOldest(const TBackupNaming &naming, const QString &name);
    void WriteToServer(TCustomBackupFile &set);
    bool ArchiveReady(const QString &path) const;
    void DeleteMovedSources();
    void Warn(const QString &text);
    void KeepArchivePath(const QString &destDir, const QString &name);
    int DestinationKind(const QString &directory) const;
    QString SetName() const;
    void StoreOutcome(const QString &setName, const QString &error);
    TRunResult ResultOf(const QString &error) const;
    QString Stamp() const;

    TRunView &FView;
    TUserPrompts &FPrompts;
    TCustomBackupFile *FRecord = nullptr;
    const TClock *FClock = nullptr;
    TRemoteCopy *FRemote = nullptr;
    const TDriveTypes *FDrives = nullptr;
    TRunPriority FPriority;
    bool FPriorityOnOwnThread = false;
    std::unique_ptr<TBackupLog> FLog;
    std::unique_ptr<TBackup> FBackup;
    std::unique_ptr<TRunCommands> FCommands;
    bool FRunning = false;
    bool FLogStarted = false;
    bool FCancelRequested = false;
    bool FCommandCancelled = false;
    QString FArchivePath;
    bool FBackupWarnings = false;
    QString FErrorText;
    TRunReport FReport;
    qint64 FSourceBytes = 0;
    double FBytesRead = 0;
    int FProgressMax = 100;
    double FTrayPercent = -1; // what the tray tip shows during a run
    int FProgressPosition = 0;
};
