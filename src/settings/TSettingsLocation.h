#pragma once

#include "platform/TDataFolders.h"
#include "platform/TSharedFolder.h"

#include <QString>
#include <functional>

class TUserPrompts;

// Which settings file "Backup.ini" the program works with: the all-users one, the current user's one, or one
// left in the program's folder by an older installation. Computed afresh on every call from the files that exist.
class TSettingsLocation
{
public:
    enum Location { NoFile = 0, AllUsers = 1, CurrentUser = 2, Both = 3, ProgramFolder = 4 };

    // ProgramFolder: the folder of the program file. Prompts ask before the user's settings are given up. Group
    // owns the all-users folder; its members share the sets stored there.
    TSettingsLocation(const TDataFolders &folders, const QString &programFolder, TUserPrompts *prompts = nullptr,
                      const QString &group = TSharedFolder::DefaultGroup());

    static QString FileName() { return QStringLiteral("Backup.ini"); }

    // An all-users file counts only when the user may read and write it: a user outside its group works with a
    // file of their own rather than with one they cannot use.
    int SettingsLocation() const;
    // Why the all-users settings cannot be used by this user, for a message at start; empty when they can be
    // used, or when the user's own file is in use anyway.
    QString CommonSettingsRefusal() const;
    // The folder of the settings file in use, with a trailing "/". It also holds the log files.
    QString SettingsFolder() const;
    QString SettingsFile() const { return SettingsFolder() + FileName(); }
    // The folder a location stands for, with a trailing "/".
    QString TargetFolder(int target) const;
    // Moves the settings file so that the location becomes Target (1 or 2). Returns whether the user cancelled.
    bool RelocateSettingsFile(int target);

    // How a program running as root creates the group of the all-users folder when the installation has not
    // (TSharedFolder::CreateSystemGroup). Unset: a missing group is not created, and the folder stays as it is.
    std::function<void(const QString &group)> CreateGroup;

private:
    bool CanWriteCommonFolder() const;
    TSharedFolder CommonFolder() const;
    bool CommonFileExists() const;
    // Root's first write into the all-users folder gives the folder to the group.
    void PrepareCommonFolder() const;

    TDataFolders FFolders;
    QString FProgramFolder;
    TUserPrompts *FPrompts;
    QString FGroup;
};
