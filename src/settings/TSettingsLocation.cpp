#include "settings/TSettingsLocation.h"

#include "platform/TUserPrompts.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

QString WithSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool Exists(const QString &path)
{
    return QFileInfo(path).isFile();
}

} // namespace

TSettingsLocation::TSettingsLocation(const TDataFolders &folders, const QString &programFolder, TUserPrompts *prompts)
    : FFolders(folders)
    , FProgramFolder(WithSlash(programFolder))
    , FPrompts(prompts)
{}

int TSettingsLocation::SettingsLocation() const
{
    const bool user = Exists(WithSlash(FFolders.UserDataDir()) + FileName());
    const bool common = Exists(WithSlash(FFolders.CommonDataDir()) + FileName());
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
    QTemporaryFile probe(WithSlash(FFolders.CommonDataDir()) + u".probe-XXXXXX");
    return probe.open();
}

QString TSettingsLocation::SettingsFolder() const
{
    switch (SettingsLocation()) {
    case NoFile:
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
    if (target == location)
        return false;
    const QString current = SettingsFolder() + FileName();
    const QString destination = TargetFolder(target) + FileName();
    bool cancelled = false;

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
        QFile::copy(current, destination);
        return false;
    }
    // A move onto an existing file fails and changes nothing.
    QFile::rename(current, destination);
    return cancelled;
}
