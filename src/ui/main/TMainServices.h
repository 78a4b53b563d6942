#pragma once

#include <QStringList>
#include <functional>

class TAutostartEntry;
class TClock;
class TDriveTypes;
class THelpSystem;
class TShutdown;
class TUiDialogs;
class TUserPrompts;

// What the main window borrows from the program: the message boxes and dialogs, help, the clock and the
// services of the machine. The program passes the real ones, tests pass fakes. All must outlive the window.
struct TMainServices
{
    TUserPrompts *Prompts = nullptr;
    TUiDialogs *Dialogs = nullptr;
    THelpSystem *Help = nullptr;
    const TClock *Clock = nullptr;
    const TDriveTypes *Drives = nullptr;
    TAutostartEntry *Autostart = nullptr;
    TShutdown *Shutdown = nullptr;

    // Where the settings file lies: its location (0 none yet, 1 all users, 2 the user's folder, 3 both, 4 the
    // program folder), its folder (with a trailing "/"), and the move between the two data folders.
    std::function<int()> SettingsLocation;
    std::function<QString()> SettingsFolder;
    std::function<void(int target)> RelocateSettingsFile;

    // The help index and the program's folder for the start-up lookup.
    QString HelpFile;
    QString ProgramDir;
    // The command line, the program itself first.
    QStringList Arguments;
    // Whether the desktop shows tray icons; without it the system tray is asked.
    std::function<bool()> TrayAvailable;
    // Ends the program once the main window has closed for good.
    std::function<void()> Terminate;
};
