#include "engine/TBackupRun.h"

#include "engine/TBackupLog.h"
#include "engine/TBackupNaming.h"
#include "engine/TLogHeader.h"
#include "engine/TRemoteCopy.h"
#include "engine/TRunView.h"
#include "platform/EQuarvoError.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramVersion.h"
#include "platform/SystemErrorText.h"
#include "platform/TClock.h"
#include "platform/TDriveTypes.h"
#include "platform/TUserPrompts.h"
#include "schedule/NextBackupTime.h"
#include "settings/TCustomBackupFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

const QString WorkingFileName = QStringLiteral("QBackup.tmp");

int RoundPercent(double part, double total)
{
    if (total <= 0)
        return 0;
    return int(std::nearbyint(part / total * 100.0));
}

} // namespace

TBackupRun::TBackupRun(TRunView &view, TUserPrompts &prompts)
    : FView(view)
    , FPrompts(prompts)
    , FLog(std::make_unique<TBackupLog>())
    , FBackup(std::make_unique<TBackup>(&prompts))
    , FCommands(std::make_unique<TRunCommands>())
{
    FBackup->ProcessMessages = [this] { FView.ProcessMessages(); };
    FCommands->ProcessMessages = [this] { FView.ProcessMessages(); };
    NextBackupTime = [this](const TCustomBackupFile &set) {
        const TSystemClock systemClock;
        return ::NextBackupTime(set, set.CurrentSet(), FClock ? *FClock : static_cast<const TClock &>(systemClock));
    };
}

TBackupRun::~TBackupRun() = default;

void TBackupRun::SetClock(const TClock *clock)
{
    FClock = clock;
    FLog = std::make_unique<TBackupLog>(clock);
}

bool TBackupRun::Busy() const
{
    return FBackup->Busy();
}

bool TBackupRun::Cancelled() const
{
    return FCommandCancelled || FBackup->Cancelled();
}

TRunOutcome TBackupRun::Outcome() const
{
    if (Failed())
        return TRunOutcome::Failed;
    // The engine's flag outlives its operation; only a cancel asked for in this run counts.
    if (FCommandCancelled || (FCancelRequested && FBackup->Cancelled()))
        return TRunOutcome::Cancelled;
    return FBackupWarnings ? TRunOutcome::Warnings : TRunOutcome::Success;
}

QString TBackupRun::SetName() const
{
    return FRecord ? FRecord->CurrentSet() : QString();
}

QString TBackupRun::Stamp() const
{
    return FLog->Timestamp();
}

bool TBackupRun::ActionExecBackupExecute()
{
    FView.SetAutoShutdownChecked(false);
    RunBackup(false);
    return FView.AutoShutdownChecked();
}

void TBackupRun::ActionCancelBackupExecute()
{
    const QString text = QStringLiteral("Backup wird abgebrochen...");
    FView.SetStatusText(text);
    FView.AddMessage(skCancel, text);
    FCancelRequested = FRunning;
    FBackup->Cancel();
    FCommands->Cancel();
    if (FRemote)
        FRemote->Cancel();
    FView.ShowTrayBalloon(3, 1000, QStringLiteral("Backup wird abgebrochen"), QStringLiteral("Satz: ") + SetName());
}

void TBackupRun::RunBackup(bool Automatic)
{
    // A second run started from inside this one's message processing would share the engine and the log.
    if (!FRecord || FRunning)
        return;
    FRunning = true;
    struct Leave
    {
        bool &Flag;
        ~Leave() { Flag = false; }
    } leave{FRunning};
    TCustomBackupFile &set = *FRecord;
    const QString setName = set.CurrentSet();
    FErrorText.clear();
    FLogStarted = false;
    FCancelRequested = false;
    FCommandCancelled = false;
    FArchivePath.clear();
    FReport.Begin();

    FBackup->SetTempDir(set.TempDir());
    FBackupWarnings = false;
    const bool wasHidden = FView.Hidden();
    const bool background = set.BackgroundBackup();
    if (!background)
        FView.SetHidden(false);
    FView.SetBackupTimerEnabled(false);
    FView.ClearMessages();
    FView.SetButtonState(0);
    FView.SetAutoShutdownVisible(true);
    if (!(background && Automatic))
        FView.ShowStatusWindow();
    FView.UpdateControls();

    QString error;
    const TRunPriority::TScope working(FPriority, FPriorityOnOwnThread);
    try {
        Steps();
    } catch (const EQuarvoError &e) {
        error = SystemErrorText::German(e.Message());
    } catch (const std::exception &e) {
        error = SystemErrorText::German(QString::fromLocal8Bit(e.what()));
    }
    FErrorText = error;
    StoreOutcome(setName, error);

    // Every run that started ends with the set's post-command, also a failed or cancelled one.
    FView.EnableControls(false);
    FView.SetCancelEnabled(true);
    FCommands->After(set, *FLog, FLogStarted, Outcome(), FArchivePath);
    FView.SetCancelEnabled(false);

    // A run that ended in an error says so here too, not only in the error box that follows.
    const QString setText = QStringLiteral("Satz: ") + SetName();
    if (!error.isEmpty()) {
        FView.ShowTrayBalloon(3, 3000, QStringLiteral("Backup fehlgeschlagen"), setText);
        FView.AddMessage(skError, QStringLiteral("Backup fehlgeschlagen"));
    } else if (FBackupWarnings) {
        FView.ShowTrayBalloon(3, 3000, QStringLiteral("Fehler oder Warnungen beim Backup"),
                              setText + QStringLiteral("\rDetails finden Sie im Protokoll"));
        FView.AddMessage(skWarning, QStringLiteral("Backup mit Warnungen oder Fehlern beendet"));
    } else {
        FView.ShowTrayBalloon(1, 1000, QStringLiteral("Backup beendet"), setText);
        FView.AddMessage(skFinished, QStringLiteral("Backup beendet"));
    }

    FView.SetHidden(wasHidden);
    FView.EnableControls(true);
    // The priority is not set back to normal: only the run's own threads carry it, and the next run sets its own.
    FView.SetBackupTimerEnabled(FView.AutoBackup());
    FView.RestoreCursor();

    if (!error.isEmpty()) {
        if (FView.AutoBackup()) {
            FView.SetAutoBackup(false);
            FPrompts.Error(error);
            FPrompts.Show({TPromptKind::Information, QStringLiteral("Es wurde auf manuelles Backup umgestellt."),
                           pbOK | pbHelp, 255, pbOK});
        } else {
            FPrompts.Error(error);
        }
        FView.UpdateControls();
    }

    if (Automatic && !FView.AutoShutdownChecked())
        FView.HideStatusWindow();
    else
        FView.SetButtonState(1);
}

void TBackupRun::Steps()
{
    TCustomBackupFile &set = *FRecord;
    FView.AddMessage(skInformation, QStringLiteral("Start Backup"));
    const QString destDir = set.DestDir();
    FView.AddMessage(DestinationKind(destDir), QStringLiteral("Sicherung nach ") + destDir);
    FPriority.Set(set.Priority());

    FBackup->OnBackupEvent = [this](TBackup &, TBackupEventKind kind, const QString &fileName, qint64 fileDone,
                                    qint64 fileSize, qint64 fileNumber, qint64 totalFiles, qint64 batchDone,
                                    qint64 totalSize) {
        FBackupEvent(kind, fileName, fileDone, fileSize, fileNumber, totalFiles, batchDone, totalSize);
    };
    FBackup->OnMessage = [this](int code, const QString &text) { FZipMasterMessage(code, text); };

    // A cloud set copies through rclone behind the same remote leg as an FTP set.
    const bool ftp = set.UseFTP() || set.UseCloud();
    if (ftp) {
        if (!FRemote)
            throw EQuarvoError(
                QStringLiteral("Die Sicherung auf einen FTP-Server ist in dieser Programmversion nicht verfügbar. "
                               "Bitte wählen Sie ein Zielverzeichnis."));
        FRemote->TestConnection(set, FView);
    }
    if (!ftp && !QFileInfo(destDir).isDir())
        throw EQuarvoError(QStringLiteral("Zielverzeichnis \"%1\" existiert nicht").arg(destDir));

    TDirList &files = FBackup->Files();
    files.Clear();
    FView.SetStatusText(QStringLiteral("Suche Dateien..."));
    FView.ProcessMessages();

    const QString settingsFile = set.FileName();
    const bool moveFiles = set.MoveFiles();
    if (!moveFiles)
        files.AddFile(settingsFile);

    const QString settingsFolder = QFileInfo(settingsFile).absolutePath();
    FLog->StartLog(TBackupLog::LogFileFor(settingsFolder, set.CurrentSet()));
    FLog->ClearLog();
    FLogStarted = true;
    FLog->SetDetailLevel(set.LogDetail());

    FView.EnableControls(false);
    FView.SetCancelEnabled(true);
    const bool goOn = FCommands->Before(set, *FLog, FLogStarted, [this](const QString &warning) {
        FView.AddMessage(skWarning, warning);
        FBackupWarnings = true;
    });
    FView.SetCancelEnabled(false);
    if (!goOn) {
        FCommandCancelled = true;
        return;
    }

    TLogHeader header;
    header.DllVersion = TBackup::DllVersion();
    FSourceBytes = header.Write(set, *FLog, [this](const QString &warning) {
        FView.AddMessage(skWarning, warning);
        FBackupWarnings = true;
        FReport.NoteWarning(warning);
    });

    const bool excludeRecycler = !set.IncludeRecycler();
    const bool subDirs = set.SubDirs();
    files.Exclude = TExcludeMasks(set.Exclude());
    for (const QString &source : set.SourceList()) {
        const QFileInfo info(source);
        if (info.isDir()) {
            files.AddDir(source, QStringLiteral("*.*"), excludeRecycler, subDirs);
        } else if (info.exists()) {
            files.AddFile(source);
        } else {
            FBackupWarnings = true;
            const QString warning = QStringLiteral("Quellobjekt \"%1\" existiert nicht").arg(source);
            FReport.NoteWarning(warning);
            FLog->AddDetailLine(0, Stamp() + warning);
        }
    }

    FBackup->SetPassword(set.Password());
    FBackup->SetEncryption(set.ZipEncryption() == 1 ? TZipEncryption::Aes256 : TZipEncryption::Traditional);
    FBackup->MoveFiles = moveFiles;
    FBackup->Test = set.Test();
    FBackup->SetCompression(set.Compression());
    FBackup->Trace = set.LogDetail() == 3;

    if (ftp)
        WriteToServer(set);
    else
        WriteToDestination(set);

    const TDateTime now = FClock ? FClock->Now() : TSystemClock().Now();
    if (!FBackup->Cancelled())
        set.SetLastBackup(now);

    if (NextBackupTime) {
        QString text;
        try {
            text = QStringLiteral("nächstes Backup: %1").arg(DateTime::FormatTimestamp(NextBackupTime(set)));
        } catch (const std::exception &) {
            return; // no next time: no line
        }
        FLog->AddHeaderLine(1, text);
        FView.AddMessage(skInformation, text);
    }
}

// The archive's way to its final place. Whatever may cost data (deleting the sources, uploading, rotating the
// server's series, storing LASTBACKUP) waits for ArchiveReady; the sources go last, once the archive is there.
void TBackupRun::WriteToDestination(TCustomBackupFile &set)
{
    const QString destDir = set.DestDir();
    FBackup->SetDestDir(destDir);
    const TBackupNaming naming(set);
    QString name;
    if (set.Span()) {
        name = naming.SpanName();
        FBackup->ZipSpan(name, set.SpanErase());
    } else if (set.UseOldBackup()) {
        name = naming.NextUpdateName();
        UpdateOldest(naming, name);
    } else {
        name = naming.NextBackupName();
        FBackup->ZipNew(name);
    }
    if (ArchiveReady(FBackup->DestDir() + u'/' + name)) {
        KeepArchivePath(destDir, name);
        FReport.NoteArchive(FBackup->DestDir() + u'/' + name);
        DeleteMovedSources();
    }
}

// The oldest archive is updated under the newest number. One that cannot be read is set aside, kept as
// "<name>.defekt", and a complete new archive takes its place, so the series goes on.
void TBackupRun::UpdateOldest(const TBackupNaming &naming, const QString &name)
{
    QString base = naming.ParkedName();
    const QString basePath = FBackup->DestDir() + u'/' + (base.isEmpty() ? name : base);
    if (QFileInfo::exists(basePath) && !TBackup::ArchiveReadable(basePath)) {
        const QString shown = QDir::toNativeSeparators(naming.BackupName(0));
        const QString kept = naming.BackupName(0) + QStringLiteral(".defekt");
        QFile::remove(kept);
        if (!QFile::rename(basePath, kept))
            throw EQuarvoError(
                QStringLiteral("Die beschädigte Sicherung \"%1\" kann nicht beiseite gelegt werden.").arg(shown));
        Warn(
            QStringLiteral("Die älteste Sicherung \"%1\" ist beschädigt und kann nicht aktualisiert werden. Sie "
                           "bleibt als \"%2\" erhalten; stattdessen wird eine vollständige neue Sicherung geschrieben.")
                .arg(shown, QDir::toNativeSeparators(kept)));
        base.clear();
    }
    // An update that did not put its archive in place leaves the series as it was before the rotation.
    try {
        FBackup->ZipUpdate(name, base);
    } catch (...) {
        naming.RepairParkedArchive();
        throw;
    }
    naming.RepairParkedArchive();
}

// The working archive goes to the server only when it is complete and tested; when the remote leg fails it stays in
// the temporary directory (the next run replaces it) and the sources stay too.
void TBackupRun::WriteToServer(TCustomBackupFile &set)
{
    // Without a temporary directory the working file goes to the system's one.
    const QString tempDir = set.TempDir();
    FBackup->SetDestDir(tempDir.isEmpty() ? QDir::tempPath() : tempDir);
    // A working file left by a failed transfer is replaced, never added to.
    const QString working = FBackup->DestDir() + u'/' + WorkingFileName;
    const QString shown = QDir::toNativeSeparators(working);
    if (QFileInfo::exists(working) && !QFile::remove(working))
        throw EQuarvoError(QStringLiteral("Die Arbeitsdatei \"%1\" kann nicht ersetzt werden.").arg(shown));
    // The working archive holds the user's files and is readable by the user alone; the archive written over
    // this empty file keeps its rights.
    QFile placeholder(working);
    if (placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        placeholder.close();
    FBackup->ZipNew(WorkingFileName);
    bool ready = false;
    try {
        ready = ArchiveReady(working);
    } catch (...) {
        QFile::remove(working);
        throw;
    }
    if (!ready) {
        QFile::remove(working);
        return;
    }
    try {
        FReport.NoteArchive(FRemote->Upload(set, FView, working));
    } catch (const EQuarvoError &e) {
        const QString kept =
            QStringLiteral("Die Sicherung wurde nicht übertragen; sie liegt weiterhin in \"%1\".").arg(shown);
        FLog->AddHeaderLine(0, Stamp() + e.Message());
        FLog->AddHeaderLine(0, Stamp() + kept);
        FView.AddMessage(skWarning, kept);
        throw EQuarvoError(e.Message() + u' ' + kept);
    }
    DeleteMovedSources();
}

// The one check between writing an archive and relying on it. True when a complete archive, tested where the set
// tests, lies at path. False when the run has nothing to put there: it was cancelled, the user declined to overwrite
// a spanned archive, or nothing was found to back up (a warning of the component, not a failure). Otherwise the run
// fails: an archive that could not be put in place (a full or refused destination) or failed its test must not count
// as the set's last backup, or the next scheduled one would wait a whole interval.
bool TBackupRun::ArchiveReady(const QString &path) const
{
    if (FBackup->Cancelled() || FBackup->Declined() || FBackup->NothingToBackUp())
        return false;
    const QString shown = QDir::toNativeSeparators(path);
    if (!FBackup->ArchiveWritten() || !QFileInfo(path).isFile())
        throw EQuarvoError(QStringLiteral("Die Sicherungsdatei \"%1\" konnte nicht geschrieben werden.").arg(shown));
    if (FBackup->TestFailed())
        throw EQuarvoError(QStringLiteral("Die Sicherungsdatei \"%1\" hat den Test nicht bestanden.").arg(shown));
    return true;
}

void TBackupRun::DeleteMovedSources()
{
    // A source that cannot be deleted arrives as a message of the component, and so as a warning.
    FBackup->DeleteMovedFiles();
}

// An error outweighs a cancel, a cancel outweighs warnings.
TRunResult TBackupRun::ResultOf(const QString &error) const
{
    if (!error.isEmpty())
        return TRunResult::Failed;
    // Both count 0 success, 1 warnings, 2 failed, 3 cancelled.
    return static_cast<TRunResult>(Outcome());
}

// Every run that got under way leaves its outcome in the set, also one that failed at its first step. Passwords
// never reach the stored text, whatever a server or a library put into a message.
void TBackupRun::StoreOutcome(const QString &setName, const QString &error)
{
    TCustomBackupFile &set = *FRecord;
    QStringList secrets;
    try {
        secrets = {set.Password(), set.FTPPassword(), set.FTPFWPassword()};
    } catch (const EQuarvoError &) {
        // An unreadable stored password cannot be in any message either.
    }
    FReport.End(FClock ? FClock->Now() : TSystemClock().Now(), ResultOf(error), error, secrets);
    try {
        FReport.Store(set, setName);
    } catch (const EQuarvoError &e) {
        // The run's own messages stand; the settings file that refused the outcome is told about once.
        FBackupWarnings = true;
        FView.AddMessage(skWarning, e.Message());
    }
}

void TBackupRun::Warn(const QString &text)
{
    FBackupWarnings = true;
    FReport.NoteWarning(text);
    FLog->AddDetailLine(0, Stamp() + text);
    FLog->AddHeaderLine(0, Stamp() + text);
    FView.AddMessage(skWarning, text);
}

void TBackupRun::KeepArchivePath(const QString &destDir, const QString &name)
{
    // A cancelled update leaves the old archive in place; it is not this run's.
    const QString path = destDir + u'/' + name;
    if (!FBackup->Cancelled() && QFileInfo::exists(path))
        FArchivePath = QDir::cleanPath(path);
}

void TBackupRun::SetDriveTypes(const TDriveTypes *drives)
{
    FDrives = drives;
    FBackup->SetDriveTypes(drives);
}

int TBackupRun::DestinationKind(const QString &directory) const
{
    switch (FDrives != nullptr ? FDrives->DriveType(directory) : TDriveType::Fixed) {
    case TDriveType::Removable:
        return skDestRemovable;
    case TDriveType::CDROM:
        return skDestCdRom;
    case TDriveType::Network:
        return skDestNetwork;
    default:
        return skDestFixed;
    }
}

void TBackupRun::SetProgress(int position)
{
    FProgressPosition = position;
    FView.SetProgressPosition(position);
}

void TBackupRun::FBackupEvent(TBackupEventKind kind, const QString &fileName, qint64 fileDone, qint64 fileSize,
                              qint64 fileNumber, qint64 totalFiles, qint64 batchDone, qint64 totalSize)
{
    (void)fileDone;
    (void)totalFiles;
    // This runs for every file twice (compressed, tested) and for every step of progress: with hundreds of
    // thousands of files, only what shows a change may cost anything. One turn of the user interface follows below.
    FView.EnableControls(false);
    FView.SetCancelEnabled(true);

    const auto phase = [this](const QString &text) {
        FView.SetStatusText(text);
        FView.AddMessage(skInformation, text);
        FLog->AddHeaderLine(1, Stamp() + text);
    };
    const QString shortName = fileName.mid(fileName.lastIndexOf(u'/') + 1);

    switch (kind) {
    case bkStart:
        FView.SetStatusText(QStringLiteral("Backup gestartet"));
        FProgressMax = 100;
        FView.SetProgressRange(0, 100);
        SetProgress(0);
        FBytesRead = 0;
        FView.ShowTrayBalloon(1, 1000, QStringLiteral("Backup gestartet"), QStringLiteral("Satz: ") + SetName());
        break;
    case bkCompressFile:
        FView.SetStatusText(QStringLiteral("Komprimiere ") + shortName);
        FView.AddCompressFile(fileName);
        if (FLog->DetailLevel() >= 2)
            FLog->AddDetailLine(2, Stamp() + QStringLiteral("Komprimiere ") + fileName);
        FBytesRead += double(fileSize);
        break;
    case bkTestFile:
        FView.SetStatusText(QStringLiteral("Teste ") + shortName);
        // The archive names its entries without the leading "/"; the rows show them as the compress rows do.
        FView.AddTestFile(fileName.startsWith(u'/') ? fileName : u'/' + fileName);
        if (FLog->DetailLevel() >= 2)
            FLog->AddDetailLine(2, Stamp() + QStringLiteral("Teste ") + fileName);
        break;
    case bkTestStart:
        phase(QStringLiteral("Test der Zipdatei"));
        break;
    case bkCompressEnd:
        phase(QStringLiteral("Komprimieren beendet"));
        break;
    case bkCopyStart:
        phase(QStringLiteral("Kopieren nach ") + fileName);
        break;
    case bkCopyEnd:
        phase(QStringLiteral("Kopieren beendet"));
        break;
    case bkTestEnd:
        phase(QStringLiteral("Testen beendet"));
        break;
    case bkProgress:
        if (FBackup->State() == bsZipping)
            SetProgress(RoundPercent(double(batchDone), double(FSourceBytes)));
        else
            SetProgress(RoundPercent(double(batchDone), double(totalSize)));
        break;
    case bkArchiveName:
        break;
    case bkEnd:
        FView.SetStatusText(QStringLiteral("Backup beendet"));
        FLog->AddHeaderLine(1, Stamp() + QStringLiteral("Backup beendet"));
        FLog->AddHeaderLine(1, QStringLiteral("%1 Dateien gesichert.").arg(fileNumber));
        FLog->AddHeaderLine(1, QStringLiteral("%1 MB gelesen.").arg(NumberFormat::Number(FBytesRead / 1024 / 1024, 2)));
        FView.EnableControls(true);
        FView.SetCancelEnabled(false);
        FProgressMax = 10;
        FView.SetProgressRange(1, 10);
        FView.SetProgressStep(1);
        SetProgress(1);
        break;
    }

    const double percent = FProgressMax > 0 ? double(FProgressPosition) / FProgressMax * 100.0 : 0.0;
    if (kind == bkStart || kind == bkEnd || percent != FTrayPercent) {
        FTrayPercent = percent;
        FView.SetTrayTip(QStringLiteral("%1 % von \"%2\" gesichert").arg(NumberFormat::Number(percent, 0), SetName()),
                         TTrayIcon::RunImage);
    }
    if (kind == bkEnd)
        FView.SetTrayTip(ProgramVersion::ProductName(), TTrayIcon::ApplicationIcon);
    FView.ProcessMessages();
}

void TBackupRun::FZipMasterMessage(int code, const QString &message)
{
    // The trigger text below is the component's own and stays English; the system's texts in it become German.
    const QString text = SystemErrorText::German(message);
    const bool sizeChanged = text.contains(QStringLiteral("file size changed while zipping"));
    FBackupWarnings = FBackupWarnings || code > 0 || sizeChanged;
    if (code > 0 || sizeChanged)
        FReport.NoteWarning(text);
    const auto report = [&] {
        const QString line = Stamp() + QStringLiteral("Code: %1 %2").arg(QString::number(code), text);
        FLog->AddDetailLine(0, line);
        FLog->AddHeaderLine(0, line);
        FView.AddMessage(skWarning, QStringLiteral("Fehler: ") + text);
    };
    if (code > 0 || FBackup->Trace)
        report();
    if (sizeChanged)
        report();
}
