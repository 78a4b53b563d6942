#pragma once

#include <QString>

class TCustomBackupFile;
class TUserPrompts;

// The window the scheduling pass and the command line act on. The main window implements it.
class TSchedulerHost
{
public:
    virtual ~TSchedulerHost() = default;

    // The record in use right now; it is replaced as a whole when the settings move, so it is asked for each time.
    virtual TCustomBackupFile &BackupFile() = 0;
    // Message boxes: the question before a scheduled backup, its refusal notice, error messages.
    virtual TUserPrompts &Prompts() = 0;

    // Lets pending window messages be handled.
    virtual void ProcessMessages() {}

    // Automatic backups: SetAutoBackup also runs or stops TimerBackup.
    virtual bool AutoBackup() const = 0;
    virtual void SetAutoBackup(bool on) = 0;
    // TimerBackup alone, without touching AutoBackup.
    virtual void SetTimerEnabled(bool enabled) = 0;

    // The main window hidden in the notification area.
    virtual bool Hidden() const = 0;
    virtual void SetHidden(bool hide) = 0;

    // Makes a set current; the window then shows it.
    virtual void SelectSet(const QString &name);
    // The status window's auto-shutdown check box.
    virtual void SetStatusAutoShutdown(bool /*checked*/) {}
    // Runs the current set synchronously; it handles and shows its own failures.
    virtual void RunBackup(bool automatic) = 0;
    // Refreshes status bar, check marks and enabled states.
    virtual void UpdateControls() {}

    // Whether someone can answer the question before a scheduled backup. Without, such sets are skipped.
    virtual bool CanAsk() const { return true; }
    // A note about the scheduling itself (another scheduler holds the settings, a skipped set); a message box by
    // default.
    virtual void Notice(const QString &text);

    // Shuts the computer down; throws EQuarvoError "Shutdown nicht möglich" when that is refused.
    virtual void ShutdownWindows() = 0;
    // Closes the main window, which ends the program.
    virtual void CloseMainWindow() = 0;
};
