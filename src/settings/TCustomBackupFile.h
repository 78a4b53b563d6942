#pragma once

#include "platform/TDateTime.h"
#include "settings/TInterval.h"
#include "settings/TRunResult.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TIniFileSave;
class TIniFileStrings;
class TUserPrompts;
class TDriveTypes;
class TAutostartEntry;

// The one way to the settings: the settings file as a whole, with one current backup set.
// Nothing is cached; every getter reads the file and every setter writes it at once.
class TCustomBackupFile
{
public:
    // Services are borrowed, not owned. Without them the record says nothing, sees every drive as fixed
    // and keeps no autostart entry.
    TCustomBackupFile();
    virtual ~TCustomBackupFile();
    TCustomBackupFile(const TCustomBackupFile &) = delete;
    TCustomBackupFile &operator=(const TCustomBackupFile &) = delete;

    void SetPrompts(TUserPrompts *prompts);
    void SetDriveTypes(const TDriveTypes *drives);
    void SetAutostartEntry(TAutostartEntry *autostart);

    // Raised when another set becomes current, or the current one is renamed, copied or deleted.
    std::function<void(TCustomBackupFile &)> OnChange;

    // Binding
    QString FileName() const;
    void SetFileName(const QString &path);

    // Backup sets
    QString CurrentSet() const;
    int SetCount() const;
    QString SetNames(int index) const;
    QStringList SetNameList() const;
    bool SetExists(const QString &name) const;
    void SelectSet(const QString &name);
    // The name a set is stored under, for a name typed in any letter case; unknown names come back as given.
    QString StoredSetName(const QString &name) const;
    void RenameSet(const QString &newName);
    void CopySet(const QString &newName);
    void DeleteSet();

    // Source list of the current set (key SRCDIRS).
    TIniFileStrings &Sources();
    QStringList SourceList() const;
    void SetSourceList(const QStringList &sources);

    // Properties of the current set
    QString DestDir() const;
    void SetDestDir(const QString &value);
    QString Password() const;
    void SetPassword(const QString &value);
    QString BackupFilename() const;
    void SetBackupFilename(const QString &value);
    bool BackupQuery() const;
    void SetBackupQuery(bool value);
    bool MoveFiles() const;
    void SetMoveFiles(bool value);
    bool UseOldBackup() const;
    void SetUseOldBackup(bool value);
    bool IncludeRecycler() const;
    void SetIncludeRecycler(bool value);
    bool Test() const;
    void SetTest(bool value);
    bool BackgroundBackup() const;
    void SetBackgroundBackup(bool value);
    int MaxCount() const;
    void SetMaxCount(int value);
    int Priority() const;
    void SetPriority(int value);
    TInterval Interval() const;
    void SetInterval(const TInterval &value);
    TDateTime LastBackup() const; // throws EQuarvoError "Ungültiges Datumsformat in [%s]\%s"
    void SetLastBackup(TDateTime value);
    bool SubDirs() const;
    void SetSubDirs(bool value);
    int Compression() const;
    void SetCompression(int value);
    bool Span() const;
    void SetSpan(bool value);
    bool SpanErase() const;
    void SetSpanErase(bool value);
    bool UseFTP() const;
    void SetUseFTP(bool value);
    QString FTPHost() const;
    void SetFTPHost(const QString &value);
    QString FTPUser() const;
    void SetFTPUser(const QString &value);
    QString FTPPassword() const;
    void SetFTPPassword(const QString &value);
    int FTPPort() const;
    void SetFTPPort(int value);
    bool FTPPassive() const;
    void SetFTPPassive(bool value);
    QString FTPProxy() const;
    void SetFTPProxy(const QString &value);
    int FTPProxyPort() const;
    void SetFTPProxyPort(int value);
    QString FTPDirectory() const;
    void SetFTPDirectory(const QString &value);
    // An rclone remote instead of the FTP server (never both): the remote path "remote:folder/sub" and the rclone
    // configuration file, empty for the user's default one.
    bool UseCloud() const;
    void SetUseCloud(bool value);
    QString CloudRemote() const;
    void SetCloudRemote(const QString &value);
    QString CloudConfig() const;
    void SetCloudConfig(const QString &value);
    int FTPFWType() const;
    void SetFTPFWType(int value);
    QString FTPFWUser() const;
    void SetFTPFWUser(const QString &value);
    QString FTPFWPassword() const;
    void SetFTPFWPassword(const QString &value);
    // Shell patterns of what the run leaves out (key EXCLUDE, a string list like SRCDIRS).
    QStringList Exclude() const;
    void SetExclude(const QStringList &masks);
    // Command lines run before and after a run (split into words, no shell), whether the run may go on when the one
    // before fails, and how many minutes each may take.
    QString PreCommand() const;
    void SetPreCommand(const QString &value);
    QString PostCommand() const;
    void SetPostCommand(const QString &value);
    bool PreCommandMustSucceed() const;
    void SetPreCommandMustSucceed(bool value);
    int CommandTimeout() const;
    void SetCommandTimeout(int minutes);
    // 0 plain FTP; 1 TLS required (AUTH TLS, protected data connections).
    bool FTPTLS() const;
    void SetFTPTLS(bool value);
    // The SHA-256 fingerprint (hex) of the server certificate the user chose to trust; empty: none pinned.
    QString FTPTLSFingerprint() const;
    void SetFTPTLSFingerprint(const QString &value);
    // 0 traditional ZIP encryption; 1 AES-256. Any other stored value reads as 0.
    int ZipEncryption() const;
    void SetZipEncryption(int value);

    // Program-wide properties
    QString TempDir() const;
    void SetTempDir(const QString &value);
    bool AutoShutdown() const;
    void SetAutoShutdown(bool value);
    bool ShowFileSize() const;
    void SetShowFileSize(bool value);
    int LogDetail() const;
    void SetLogDetail(int value);

    // Kept in the autostart entry, not in the settings file.
    bool Autostart() const;
    void SetAutostart(bool value);
    bool AutoExit() const;
    void SetAutoExit(bool value);

    // Read-only access to another set by name.
    TInterval IntervalOf(const QString &setName) const;
    TDateTime LastBackupOf(const QString &setName) const; // throws like LastBackup
    QStringList SourceListOf(const QString &setName) const;
    QString DestDirOf(const QString &setName) const;

    // How the last run of a set ended: LASTRUN, LASTRESULT, LASTRESULTTEXT and LASTARCHIVE. The earlier program
    // neither writes nor reads them, so a set of its files has none, and a missing or unreadable value reads as
    // none. LASTBACKUP keeps its own meaning beside them.
    std::optional<TDateTime> LastRunOf(const QString &setName) const;
    std::optional<TRunResult> LastResultOf(const QString &setName) const;
    QString LastResultTextOf(const QString &setName) const;
    QString LastArchiveOf(const QString &setName) const;
    // Writes all four; the text must already be one line of the file's code page.
    void SetLastRunOf(const QString &setName, TDateTime ended, TRunResult result, const QString &text,
                      const QString &archive);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
