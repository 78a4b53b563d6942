/*
 * Decides which folder holds the settings file, the user's data folder, the shared all-users
 * folder or the program folder, by which copies exist, and moves the file between them on request.
 * SettingsFolder, CommonSettingsRefusal and RelocateSettingsFile each start from SettingsLocation,
 * which looks at the disk anew on every call. The shared folder belongs to a group: when running
 * as root, PrepareCommonFolder creates the group through CreateGroup if that is set and lets
 * TSharedFolder prepare the folder, and a file moved there is shared with the group.
 */
#include "settings/TSettingsLocation.h"

#include "platform/TUserPrompts.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <pwd.h>
#include <unistd.h>

namespace {

// Every path is built by appending FileName, so each folder must end in "/".
QString WithSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool Exists(const QString &path)
{
    return QFileInfo(path).isFile();
}

QString UserName()
{
    // Falls back to the numeric user id when there is no password entry.
    const passwd *entry = ::getpwuid(::getuid());
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::getuid());
}

bool Usable(const QString &path)
{
    // access tests read and write permission for the real user id.
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}

} // namespace

TSettingsLocation::TSettingsLocation(const TDataFolders &folders, const QString &programFolder, TUserPrompts *prompts,
                                     const QString &group)
    : FFolders(folders)
    , FProgramFolder(WithSlash(programFolder))
    , FPrompts(prompts)
    , FGroup(group)
{}

TSharedFolder TSettingsLocation::CommonFolder() const
{
    return TSharedFolder(FFolders.CommonDataDir(), FGroup);
}

bool TSettingsLocation::CommonFileExists() const
{
    const QString file = WithSlash(FFolders.CommonDataDir()) + FileName();
    // A shared file this user cannot both read and write counts as absent.
    return Exists(file) && Usable(file);
}

int TSettingsLocation::SettingsLocation() const
{
    // The user's file counts by existence alone.
    const bool user = Exists(WithSlash(FFolders.UserDataDir()) + FileName());
    const bool common = CommonFileExists();
    // The program folder is only chosen when neither data folder holds a file.
    if (user && common)
        return Both;
    if (user)
        return CurrentUser;
    if (common)
        return AllUsers;
    if (Exists(FProgramFolder + FileName()))
        return ProgramFolder;
    return NoFile;
}

bool TSettingsLocation::CanWriteCommonFolder() const
{
    // QTemporaryFile removes the probe when it goes out of scope; being able to create it proves
    // the folder is writable.
    QTemporaryFile probe(WithSlash(FFolders.CommonDataDir()) + u".probe-XXXXXX");
    return probe.open();
}

void TSettingsLocation::PrepareCommonFolder() const
{
    // Only root may set up the group and the folder.
    if (::geteuid() != 0)
        return;
    const TSharedFolder common = CommonFolder();
    if (!common.GroupExists() && CreateGroup)
        CreateGroup(FGroup);
    common.Prepare(FileName());
}

QString TSettingsLocation::CommonSettingsRefusal() const
{
    const int location = SettingsLocation();
    // The message only matters when no data folder holds a file.
    if (location != NoFile && location != ProgramFolder)
        return QString();
    const TSharedFolder common = CommonFolder();
    const QString file = WithSlash(common.Folder()) + FileName();
    // Nothing shared to miss: no all-users file, and a folder this user may write or nobody has prepared.
    const bool folderClosed = !common.Accessible() && QFileInfo(common.Folder()).isDir() &&
                              TSharedFolder::NewFileMode(common.Folder()) == 0660;
    // A shared file that exists but cannot be read and written also ends in the message.
    if (!folderClosed && !(Exists(file) && !Usable(file)))
        return QString();
    return QStringLiteral("Die Einstellungen für alle Benutzer in \"%1\" können Sie nicht verwenden: Vermutlich "
                          "gehören Sie nicht zur Gruppe %2, deren Mitglieder sich diese Einstellungen teilen. Ihre "
                          "Einstellungen werden in Ihrem eigenen Ordner gespeichert. Ein Administrator kann Sie mit "
                          "\"adduser %3 %2\" in die Gruppe aufnehmen; danach melden Sie sich neu an.")
        .arg(common.Folder(), FGroup, UserName());
}

QString TSettingsLocation::SettingsFolder() const
{
    // Both and CurrentUser fall to the default and use the user's folder.
    switch (SettingsLocation()) {
    case NoFile:
        // The first write by root makes the all-users folder the group's, unless the installation has done so.
        PrepareCommonFolder();
        // A normal user cannot write the all-users folder; the first start must work all the same.
        return CanWriteCommonFolder() ? TargetFolder(AllUsers) : TargetFolder(CurrentUser);
    case AllUsers:
        return TargetFolder(AllUsers);
    case ProgramFolder:
        return FProgramFolder;
    default:
        return TargetFolder(CurrentUser);
    }
}

// NoFile maps to the shared folder; any number other than those listed gives the program folder.
QString TSettingsLocation::TargetFolder(int target) const
{
    switch (target) {
    case NoFile:
    case AllUsers:
        return WithSlash(FFolders.CommonDataDir());
    case CurrentUser:
    case Both:
        return WithSlash(FFolders.UserDataDir());
    default:
        return FProgramFolder;
    }
}

bool TSettingsLocation::RelocateSettingsFile(int target)
{
    const int location = SettingsLocation();
    // Asking for the present location changes nothing.
    if (target == location)
        return false;
    const QString current = SettingsFolder() + FileName();
    const QString destination = TargetFolder(target) + FileName();
    bool cancelled = false;

    // On OK the user's copy is removed so the shared one takes effect. Without a prompt object, or
    // on Cancel, the later rename onto the existing shared file fails, both copies stay and true
    // is returned.
    if (location == Both && target == AllUsers) {
        const TPrompt question{TPromptKind::Confirmation,
                               QStringLiteral("Es sind bereits Einstellungen für alle Benutzer hinterlegt. Durch "
                                              "Drücken von OK gehen Ihre aktuellen Einstellungen verloren."),
                               pbOK | pbCancel, 0, pbCancel};
        if (FPrompts && FPrompts->Show(question) == pbOK) {
            QFile::remove(current);
            return false;
        }
        cancelled = true;
    } else if (location == AllUsers) {
        QFile::remove(destination);
        // The user's own copy is theirs alone, like every file in their folder.
        if (QFile::copy(current, destination))
            QFile::setPermissions(destination, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return false;
    }
    // Prepared before the move so the folder and group exist for the shared file.
    if (target == AllUsers)
        PrepareCommonFolder();
    // A move onto an existing file fails and changes nothing. Moved into the all-users folder, the file becomes the
    // group's, so the other members can use it.
    if (QFile::rename(current, destination) && target == AllUsers)
        TSharedFolder::Share(destination);
    // True only when the user cancelled.
    return cancelled;
}
