/*
 * Maps one settings record, a sectioned file with one section per backup set, onto typed
 * properties. The private TIniFileSave reads and writes the current section and global values. A
 * TIniFileStrings bound to the same file keeps the source list under SRCDIRS. Every call that
 * changes the file name or the current section points that list at the store's section again, and
 * each set change also calls OnChange. Getters supply defaults for missing keys, and some setters
 * check or reshape their value. The ...Of methods read a named set without selecting it. Prompts,
 * drive types and the autostart entry are optional borrowed services.
 */
#include "settings/TCustomBackupFile.h"

#include "platform/EQuarvoError.h"
#include "platform/ProgramVersion.h"
#include "platform/TAutostartEntry.h"
#include "platform/TDriveTypes.h"
#include "platform/TUserPrompts.h"
#include "settings/TIniFileSave.h"
#include "settings/TIniFileStrings.h"
#include "settings/TPasswordCipher.h"

namespace {

// Marks a number as not stored, so that the property's own default can take its place.
constexpr int NotStored = 9999;

// Turns a UTF-16 key literal into the QString the store takes.
QString Key(const char16_t *name)
{
    return QString::fromUtf16(name);
}

} // namespace

// Holds the store, the source list bound to it and the borrowed services. Its helpers route each
// typed read or write of a key through Store.
struct TCustomBackupFile::Private
{
    TIniFileSave Store;
    TIniFileStrings Sources;
    TUserPrompts *Prompts = nullptr;
    const TDriveTypes *Drives = nullptr;
    TAutostartEntry *Autostart = nullptr;

    QString Str(const char16_t *key) const { return Store.ReadString(Key(key)); }
    void SetStr(const char16_t *key, const QString &v) { Store.WriteString(Key(key), v); }
    bool Bool(const char16_t *key, bool def) const { return Store.ReadBool(Key(key), def); }
    void SetBool(const char16_t *key, bool v) { Store.WriteBool(Key(key), v); }
    int Int(const char16_t *key, int def) const { return Store.ReadInteger(Key(key), def); }
    // Reads with NotStored as the default so that a missing key can be told apart from a stored
    // value. For example, a missing Compression gives 2, while a stored 0 gives 0.
    int Byte(const char16_t *key, int def) const
    {
        const int v = Store.ReadInteger(Key(key), NotStored);
        return v == NotStored ? def : v;
    }
    void SetInt(const char16_t *key, int v) { Store.WriteInteger(Key(key), v); }
    // These values are kept enciphered. Each key has its own number of passes, and the same count
    // must be used to read as was used to write.
    QString Secret(const char16_t *key, int passes) const
    {
        return TPasswordCipher::Decipher(Store.ReadString(Key(key)), passes);
    }
    void SetSecret(const char16_t *key, int passes, const QString &v)
    {
        Store.WriteString(Key(key), TPasswordCipher::Encipher(v, passes));
    }
};

TCustomBackupFile::TCustomBackupFile()
    : d(std::make_unique<Private>())
{
    // The source list is bound to SRCDIRS in the store's current section before any file is set.
    d->Sources.SetKey(QStringLiteral("SRCDIRS"));
    d->Sources.SetSection(d->Store.Section());
}

TCustomBackupFile::~TCustomBackupFile() = default;

void TCustomBackupFile::SetPrompts(TUserPrompts *prompts)
{
    d->Prompts = prompts;
}

void TCustomBackupFile::SetDriveTypes(const TDriveTypes *drives)
{
    d->Drives = drives;
}

void TCustomBackupFile::SetAutostartEntry(TAutostartEntry *autostart)
{
    d->Autostart = autostart;
}

QString TCustomBackupFile::FileName() const
{
    return d->Store.FileName();
}

void TCustomBackupFile::SetFileName(const QString &path)
{
    d->Store.SetFileName(path);
    d->Sources.SetFileName(path);
    // With an empty path the list is not rebound and no VERSION is written.
    if (path.isEmpty())
        return;
    d->Sources.SetSection(d->Store.Section());
    // Each file that is set gets the program's file version as its global VERSION entry.
    d->Store.WriteGlobalString(QStringLiteral("VERSION"), ProgramVersion::FileVersion());
}

QString TCustomBackupFile::CurrentSet() const
{
    return d->Store.Section();
}

int TCustomBackupFile::SetCount() const
{
    return d->Store.SectionCount();
}

QString TCustomBackupFile::SetNames(int index) const
{
    return d->Store.SectionName(index);
}

QStringList TCustomBackupFile::SetNameList() const
{
    return d->Store.SectionNames();
}

bool TCustomBackupFile::SetExists(const QString &name) const
{
    return d->Store.SectionExists(name);
}

// Returns the spelling under which a set is stored: an exact match first, then the first name
// equal ignoring case. For example, typed "daten" with a stored "Daten" gives "Daten". Empty or
// unknown names come back unchanged.
QString TCustomBackupFile::StoredSetName(const QString &name) const
{
    if (name.isEmpty() || !SetExists(name))
        return name;
    const QStringList names = SetNameList();
    if (names.contains(name))
        return name;
    for (const QString &stored : names)
        if (stored.compare(name, Qt::CaseInsensitive) == 0)
            return stored;
    return name;
}

void TCustomBackupFile::SelectSet(const QString &typed)
{
    // Set names match in any letter case; a set is always selected under the spelling it is stored with, which
    // names its log file and its entry in the menu.
    const QString name = StoredSetName(typed);
    // Selecting the set that is already current does nothing and fires no OnChange.
    if (name == CurrentSet())
        return;
    d->Store.SelectSection(name);
    // The source list follows the store's new section, so SourceList reads the selected set.
    d->Sources.SetSection(d->Store.Section());
    if (OnChange)
        OnChange(*this);
}

void TCustomBackupFile::RenameSet(const QString &newName)
{
    // Only an exact match with the current name is ignored; a change of letter case goes through
    // to the store.
    if (newName == CurrentSet())
        return;
    d->Store.RenameSection(newName);
    d->Sources.SetSection(d->Store.Section());
    if (OnChange)
        OnChange(*this);
}

void TCustomBackupFile::CopySet(const QString &newName)
{
    // The store decides which section is current after the copy, so the source list is rebound to
    // that section.
    d->Store.CopySection(CurrentSet(), newName);
    d->Sources.SetSection(d->Store.Section());
    if (OnChange)
        OnChange(*this);
}

void TCustomBackupFile::DeleteSet()
{
    d->Store.DeleteSection();
    // After a delete, the list follows whatever section the store now has current.
    d->Sources.SetSection(d->Store.Section());
    if (OnChange)
        OnChange(*this);
}

TIniFileStrings &TCustomBackupFile::Sources()
{
    return d->Sources;
}

QStringList TCustomBackupFile::SourceList() const
{
    return d->Sources.ToStringList();
}

void TCustomBackupFile::SetSourceList(const QStringList &sources)
{
    d->Sources.Assign(sources);
}

QString TCustomBackupFile::DestDir() const
{
    return d->Str(u"DESTDIR");
}

void TCustomBackupFile::SetDestDir(const QString &value)
{
    d->SetStr(u"DESTDIR", value);
    // The removable-drive rule is checked again for the new destination.
    SetSpan(Span());
}

QString TCustomBackupFile::Password() const
{
    return d->Secret(u"Password", TPasswordCipher::PasswordPasses);
}

void TCustomBackupFile::SetPassword(const QString &value)
{
    d->SetSecret(u"Password", TPasswordCipher::PasswordPasses, value);
}

QString TCustomBackupFile::BackupFilename() const
{
    const QString value = d->Str(u"BackupFilename");
    // An empty or missing name gives "B".
    return value.isEmpty() ? QStringLiteral("B") : value;
}

// When the value is refused, the error is thrown before anything is stored.
void TCustomBackupFile::SetBackupFilename(const QString &value)
{
    // "/" separates folders here as "\" and ":" did where the settings file comes from.
    if (value.contains(u'\\') || value.contains(u':') || value.contains(u'/'))
        throw EQuarvoError(
            QStringLiteral("Der Dateiname darf keine Pfadangaben oder ungültige Sonderzeichen enthalten"));
    d->SetStr(u"BackupFilename", value);
}

bool TCustomBackupFile::BackupQuery() const
{
    return d->Bool(u"BackupQuery", false);
}

void TCustomBackupFile::SetBackupQuery(bool value)
{
    d->SetBool(u"BackupQuery", value);
}

bool TCustomBackupFile::MoveFiles() const
{
    return d->Bool(u"MoveFiles", false);
}

void TCustomBackupFile::SetMoveFiles(bool value)
{
    d->SetBool(u"MoveFiles", value);
}

bool TCustomBackupFile::UseOldBackup() const
{
    return d->Bool(u"UseOldBackup", false);
}

void TCustomBackupFile::SetUseOldBackup(bool value)
{
    d->SetBool(u"UseOldBackup", value);
}

bool TCustomBackupFile::IncludeRecycler() const
{
    return d->Bool(u"IncludeRecycler", false);
}

void TCustomBackupFile::SetIncludeRecycler(bool value)
{
    d->SetBool(u"IncludeRecycler", value);
}

bool TCustomBackupFile::Test() const
{
    // A missing key reads as true here, as for BackgroundBackup, unlike the other flags of a set.
    return d->Bool(u"Test", true);
}

void TCustomBackupFile::SetTest(bool value)
{
    d->SetBool(u"Test", value);
}

bool TCustomBackupFile::BackgroundBackup() const
{
    return d->Bool(u"BackgroundBackup", true);
}

void TCustomBackupFile::SetBackgroundBackup(bool value)
{
    d->SetBool(u"BackgroundBackup", value);
}

int TCustomBackupFile::MaxCount() const
{
    return d->Int(u"MAXCOUNT", 10);
}

void TCustomBackupFile::SetMaxCount(int value)
{
    d->SetInt(u"MAXCOUNT", value);
}

int TCustomBackupFile::Priority() const
{
    // 32 is the normal priority in SetProcessPriority's terms.
    return d->Int(u"PRIORITY", 32);
}

void TCustomBackupFile::SetPriority(int value)
{
    d->SetInt(u"PRIORITY", value);
}

QStringList TCustomBackupFile::Exclude() const
{
    // The masks are kept as one string, split and joined by TIniFileStrings.
    return TIniFileStrings::Split(d->Str(u"EXCLUDE"));
}

void TCustomBackupFile::SetExclude(const QStringList &masks)
{
    d->SetStr(u"EXCLUDE", TIniFileStrings::Join(masks));
}

QString TCustomBackupFile::PreCommand() const
{
    return d->Str(u"PRECOMMAND");
}

void TCustomBackupFile::SetPreCommand(const QString &value)
{
    d->SetStr(u"PRECOMMAND", value);
}

QString TCustomBackupFile::PostCommand() const
{
    return d->Str(u"POSTCOMMAND");
}

void TCustomBackupFile::SetPostCommand(const QString &value)
{
    d->SetStr(u"POSTCOMMAND", value);
}

bool TCustomBackupFile::PreCommandMustSucceed() const
{
    return d->Bool(u"PRECOMMANDMUSTSUCCEED", true);
}

void TCustomBackupFile::SetPreCommandMustSucceed(bool value)
{
    d->SetBool(u"PRECOMMANDMUSTSUCCEED", value);
}

int TCustomBackupFile::CommandTimeout() const
{
    // A time-out of no minutes would end every command at once.
    const int minutes = d->Int(u"COMMANDTIMEOUT", 30);
    // For example, a stored 0 or -5 reads as 30.
    return minutes > 0 ? minutes : 30;
}

void TCustomBackupFile::SetCommandTimeout(int minutes)
{
    d->SetInt(u"COMMANDTIMEOUT", minutes);
}

TInterval TCustomBackupFile::Interval() const
{
    // Reads through IntervalOf, so the current set and a named set share the same default
    // handling.
    return IntervalOf(CurrentSet());
}

void TCustomBackupFile::SetInterval(const TInterval &value)
{
    // The interval is stored in the current set as the binary form given by ToBytes.
    const QByteArray bytes = value.ToBytes();
    d->Store.WriteBinary(QStringLiteral("INTERVAL"), bytes.constData(), static_cast<int>(bytes.size()));
}

TDateTime TCustomBackupFile::LastBackup() const
{
    // Goes through LastBackupOf, so a missing or unreadable date behaves here as it does for a
    // named set.
    return LastBackupOf(CurrentSet());
}

void TCustomBackupFile::SetLastBackup(TDateTime value)
{
    d->Store.WriteDateTime(QStringLiteral("LASTBACKUP"), value);
}

bool TCustomBackupFile::SubDirs() const
{
    return d->Bool(u"SUBDIRS", false);
}

void TCustomBackupFile::SetSubDirs(bool value)
{
    d->SetBool(u"SubDirs", value);
}

int TCustomBackupFile::Compression() const
{
    // A missing key gives 2 through the NotStored marker.
    return d->Byte(u"Compression", 2);
}

void TCustomBackupFile::SetCompression(int value)
{
    d->SetInt(u"Compression", value);
}

bool TCustomBackupFile::Span() const
{
    return d->Bool(u"Span", false);
}

void TCustomBackupFile::SetSpan(bool value)
{
    // Spanning is kept only for a removable destination. Without a drive-type service nothing
    // counts as removable, so false is stored.
    const bool removable = d->Drives && d->Drives->DriveType(DestDir()) == TDriveType::Removable;
    // A refused request is explained only when prompts are set. For example, true for a fixed
    // drive shows the message and stores false.
    if (value && !removable && d->Prompts)
        d->Prompts->Information(
            QStringLiteral("Datenträgerübergreifende Sicherungen können nur auf Wechsellaufwerken angelegt werden."));
    d->SetBool(u"Span", value && removable);
}

bool TCustomBackupFile::SpanErase() const
{
    return d->Bool(u"SpanErase", false);
}

void TCustomBackupFile::SetSpanErase(bool value)
{
    d->SetBool(u"SpanErase", value);
}

bool TCustomBackupFile::UseFTP() const
{
    return d->Bool(u"FTP", false);
}

void TCustomBackupFile::SetUseFTP(bool value)
{
    d->SetBool(u"FTP", value);
}

bool TCustomBackupFile::UseCloud() const
{
    return d->Bool(u"Cloud", false);
}

void TCustomBackupFile::SetUseCloud(bool value)
{
    d->SetBool(u"Cloud", value);
}

QString TCustomBackupFile::CloudRemote() const
{
    return d->Str(u"CloudRemote");
}

void TCustomBackupFile::SetCloudRemote(const QString &value)
{
    d->SetStr(u"CloudRemote", value);
}

QString TCustomBackupFile::CloudConfig() const
{
    return d->Str(u"CloudConfig");
}

void TCustomBackupFile::SetCloudConfig(const QString &value)
{
    d->SetStr(u"CloudConfig", value);
}

QString TCustomBackupFile::FTPHost() const
{
    return d->Str(u"FTPHost");
}

void TCustomBackupFile::SetFTPHost(const QString &value)
{
    d->SetStr(u"FTPHost", value);
}

QString TCustomBackupFile::FTPUser() const
{
    return d->Str(u"FTPUser");
}

void TCustomBackupFile::SetFTPUser(const QString &value)
{
    d->SetStr(u"FTPUser", value);
}

QString TCustomBackupFile::FTPPassword() const
{
    return d->Secret(u"FTPPassword", TPasswordCipher::FTPPasswordPasses);
}

void TCustomBackupFile::SetFTPPassword(const QString &value)
{
    d->SetSecret(u"FTPPassword", TPasswordCipher::FTPPasswordPasses, value);
}

int TCustomBackupFile::FTPPort() const
{
    return d->Int(u"FTPPort", 21);
}

void TCustomBackupFile::SetFTPPort(int value)
{
    d->SetInt(u"FTPPort", value);
}

bool TCustomBackupFile::FTPPassive() const
{
    return d->Bool(u"FTPPassive", true);
}

void TCustomBackupFile::SetFTPPassive(bool value)
{
    d->SetBool(u"FTPPassive", value);
}

bool TCustomBackupFile::FTPTLS() const
{
    return d->Bool(u"FTPTLS", false);
}

void TCustomBackupFile::SetFTPTLS(bool value)
{
    d->SetBool(u"FTPTLS", value);
}

QString TCustomBackupFile::FTPTLSFingerprint() const
{
    return d->Str(u"FTPTLSFingerprint");
}

void TCustomBackupFile::SetFTPTLSFingerprint(const QString &value)
{
    d->SetStr(u"FTPTLSFingerprint", value);
}

int TCustomBackupFile::ZipEncryption() const
{
    // Any value other than 1 reads and writes as 0, so only 0 and 1 reach callers and the file.
    return d->Int(u"ZipEncryption", 0) == 1 ? 1 : 0;
}

void TCustomBackupFile::SetZipEncryption(int value)
{
    d->SetInt(u"ZipEncryption", value == 1 ? 1 : 0);
}

QString TCustomBackupFile::FTPProxy() const
{
    return d->Str(u"FTPProxy");
}

void TCustomBackupFile::SetFTPProxy(const QString &value)
{
    d->SetStr(u"FTPProxy", value);
}

int TCustomBackupFile::FTPProxyPort() const
{
    return d->Int(u"FTPProxyPort", 0);
}

void TCustomBackupFile::SetFTPProxyPort(int value)
{
    d->SetInt(u"FTPProxyPort", value);
}

QString TCustomBackupFile::FTPDirectory() const
{
    return d->Str(u"FTPDirectory");
}

void TCustomBackupFile::SetFTPDirectory(const QString &value)
{
    d->SetStr(u"FTPDirectory", value);
}

int TCustomBackupFile::FTPFWType() const
{
    return d->Byte(u"FTPFWType", 0);
}

void TCustomBackupFile::SetFTPFWType(int value)
{
    d->SetInt(u"FTPFWType", value);
}

QString TCustomBackupFile::FTPFWUser() const
{
    return d->Str(u"FTPFWUser");
}

void TCustomBackupFile::SetFTPFWUser(const QString &value)
{
    d->SetStr(u"FTPFWUser", value);
}

QString TCustomBackupFile::FTPFWPassword() const
{
    return d->Secret(u"FTPFWPassword", TPasswordCipher::FTPFWPasswordPasses);
}

void TCustomBackupFile::SetFTPFWPassword(const QString &value)
{
    d->SetSecret(u"FTPFWPassword", TPasswordCipher::FTPFWPasswordPasses, value);
}

QString TCustomBackupFile::TempDir() const
{
    // Global keys apply to the whole file, not to the current set.
    return d->Store.ReadGlobalString(QStringLiteral("TempDIR"));
}

void TCustomBackupFile::SetTempDir(const QString &value)
{
    d->Store.WriteGlobalString(QStringLiteral("TempDIR"), value);
}

bool TCustomBackupFile::AutoShutdown() const
{
    return d->Store.ReadGlobalBool(QStringLiteral("AutoShutdown"));
}

void TCustomBackupFile::SetAutoShutdown(bool value)
{
    d->Store.WriteGlobalBool(QStringLiteral("AutoShutdown"), value);
}

bool TCustomBackupFile::ShowFileSize() const
{
    return d->Store.ReadGlobalBool(QStringLiteral("FileSize"));
}

void TCustomBackupFile::SetShowFileSize(bool value)
{
    d->Store.WriteGlobalBool(QStringLiteral("FileSize"), value);
}

int TCustomBackupFile::LogDetail() const
{
    const int v = d->Store.ReadGlobalInteger(QStringLiteral("LogDetail"), NotStored);
    // A missing key reads as 0 through the NotStored marker.
    return v == NotStored ? 0 : v;
}

void TCustomBackupFile::SetLogDetail(int value)
{
    d->Store.WriteGlobalInteger(QStringLiteral("LogDetail"), value);
}

bool TCustomBackupFile::Autostart() const
{
    // Without an autostart service the option reads as off. With one, it is on only when the
    // entry's command carries "-h".
    if (!d->Autostart)
        return false;
    const std::optional<QString> command = d->Autostart->Command();
    return command && TAutostartEntry::HasSwitch(*command, QStringLiteral("-h"));
}

void TCustomBackupFile::SetAutostart(bool value)
{
    if (!d->Autostart)
        return;
    // Switching on writes "-h" alone, which also drops a "-c" written before.
    if (value)
        d->Autostart->Write(QStringLiteral("-h"));
    else
        d->Autostart->Remove();
}

bool TCustomBackupFile::AutoExit() const
{
    if (!d->Autostart)
        return false;
    const std::optional<QString> command = d->Autostart->Command();
    // AutoExit needs both "-h" and "-c" in the command.
    return command && TAutostartEntry::HasSwitch(*command, QStringLiteral("-h")) &&
           TAutostartEntry::HasSwitch(*command, QStringLiteral("-c"));
}

void TCustomBackupFile::SetAutoExit(bool value)
{
    if (!d->Autostart)
        return;
    // Both values write the entry. Turning AutoExit off keeps autostart with "-h" only.
    d->Autostart->Write(value ? QStringLiteral("-h -c") : QStringLiteral("-h"));
}

TInterval TCustomBackupFile::IntervalOf(const QString &setName) const
{
    // The buffer starts as the default interval's bytes, so any bytes ReadBinary does not write
    // keep the default's values. FromBytes also receives the default as its second argument.
    QByteArray bytes = DefaultInterval().ToBytes();
    d->Store.ReadBinary(setName, QStringLiteral("INTERVAL"), bytes.data(), static_cast<int>(bytes.size()));
    return TInterval::FromBytes(bytes, DefaultInterval());
}

TDateTime TCustomBackupFile::LastBackupOf(const QString &setName) const
{
    return d->Store.ReadDateTime(setName, QStringLiteral("LASTBACKUP"));
}

QStringList TCustomBackupFile::SourceListOf(const QString &setName) const
{
    // Reads SRCDIRS of a named set directly, with the same splitting the source list uses, without
    // changing the current set.
    return TIniFileStrings::Split(d->Store.ReadSectionString(setName, QStringLiteral("SRCDIRS")));
}

QString TCustomBackupFile::DestDirOf(const QString &setName) const
{
    return d->Store.ReadSectionString(setName, QStringLiteral("DESTDIR"));
}

std::optional<TDateTime> TCustomBackupFile::LastRunOf(const QString &setName) const
{
    TDateTime value = 0;
    // A missing or unparsable LASTRUN gives none instead of a time.
    if (!TIniFileSave::ParseDateTime(d->Store.ReadSectionString(setName, QStringLiteral("LASTRUN")), &value))
        return std::nullopt;
    return value;
}

std::optional<TRunResult> TCustomBackupFile::LastResultOf(const QString &setName) const
{
    int value = -1;
    // Text that is not a number gives none, as does any number other than the four known result
    // codes. The judgement treats this like a file of the earlier program.
    if (!TIniFileSave::ParseInteger(d->Store.ReadSectionString(setName, QStringLiteral("LASTRESULT")), &value))
        return std::nullopt;
    switch (value) {
    case int(TRunResult::Success):
    case int(TRunResult::Warnings):
    case int(TRunResult::Failed):
    case int(TRunResult::Cancelled):
        return TRunResult(value);
    default:
        return std::nullopt;
    }
}

QString TCustomBackupFile::LastResultTextOf(const QString &setName) const
{
    return d->Store.ReadSectionString(setName, QStringLiteral("LASTRESULTTEXT"));
}

QString TCustomBackupFile::LastArchiveOf(const QString &setName) const
{
    return d->Store.ReadSectionString(setName, QStringLiteral("LASTARCHIVE"));
}

void TCustomBackupFile::SetLastRunOf(const QString &setName, TDateTime ended, TRunResult result, const QString &text,
                                     const QString &archive)
{
    // The result goes last: a reader that finds it finds the time and text of the same run.
    d->Store.WriteSectionString(setName, QStringLiteral("LASTRUN"), TIniFileSave::FormatDateTime(ended));
    d->Store.WriteSectionString(setName, QStringLiteral("LASTRESULTTEXT"), text);
    d->Store.WriteSectionString(setName, QStringLiteral("LASTARCHIVE"), archive);
    d->Store.WriteSectionString(setName, QStringLiteral("LASTRESULT"), QString::number(int(result)));
}
