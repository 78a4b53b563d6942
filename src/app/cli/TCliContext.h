#pragma once

#include <QString>
#include <memory>

class TBackupFile;
class TConsole;
class TDriveTypes;
class TMountTable;
class TUserPrompts;

// What every command works with: the settings file (bound on first use), its folder, the console and the
// prompts. The record is bound lazily so that commands without settings leave the file alone.
class TCliContext
{
public:
    TCliContext(const QString &settingsFile, TConsole &console, TUserPrompts &prompts, bool yes = false);
    ~TCliContext();
    TCliContext(const TCliContext &) = delete;
    TCliContext &operator=(const TCliContext &) = delete;

    // The settings file, bound; its sets, properties and operations as the GUI program sees them.
    TBackupFile &BackupFile();
    QString SettingsFile() const { return FSettingsFile; }
    // The folder of the settings file, with a trailing "/"; the log files lie there too.
    QString SettingsFolder() const;

    TConsole &Console() { return FConsole; }
    TUserPrompts &Prompts() { return FPrompts; }
    // The user allowed every question to be answered with Yes or OK (--yes).
    bool Yes() const { return FYes; }
    const TDriveTypes &DriveTypes();

private:
    QString FSettingsFile;
    TConsole &FConsole;
    TUserPrompts &FPrompts;
    bool FYes;
    std::unique_ptr<TMountTable> FMounts;
    std::unique_ptr<TDriveTypes> FDrives;
    std::unique_ptr<TBackupFile> FBackupFile;
};
