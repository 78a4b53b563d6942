#pragma once

#include "platform/TDataFolders.h"

#include <QString>

class TUserPrompts;

// Which settings file "Backup.ini" the program works with: the all-users one, the current user's one, or one
// left in the program's folder by an older installation. Computed afresh on every call from the files that exist.
class TSettingsLocation
{
public:
    enum Location { NoFile = 0, AllUsers = 1, CurrentUser = 2, Both = 3, ProgramFolder = 4 };

    // ProgramFolder: the folder of the program file. Prompts ask before the user's settings are given up.
    TSettingsLocation(const TDataFolders &folders, const QString &programFolder, TUserPrompts *prompts = nullptr);

    static QString FileName() { return QStringLiteral("Backup.ini"); }

    int SettingsLocation() const;
    // The folder of the settings file in use, with a trailing "/". It also holds the log files.
    QString SettingsFolder() const;
    QString SettingsFile() const { return SettingsFolder() + FileName(); }
    // The folder a location stands for, with a trailing "/".
    QString TargetFolder(int target) const;
    // Moves the settings file so that the location becomes Target (1 or 2). Returns whether the user cancelled.
    bool RelocateSettingsFile(int target);

private:
    bool CanWriteCommonFolder() const;

    TDataFolders FFolders;
    QString FProgramFolder;
    TUserPrompts *FPrompts;
};
