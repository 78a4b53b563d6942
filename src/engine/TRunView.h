#pragma once

#include <QString>

// Icons the tray may show during and after a run.
enum class TTrayIcon {
    RunImage,       // the main window's Image1: a backup is running
    ApplicationIcon // the program's own icon: idle
};

// Status-window message kinds.
enum TStatusKind : int {
    skInformation = 1,
    skFinished = 2,
    skOpenFile = 3,
    skDestFixed = 4,
    skDestRemovable = 5,
    skDestCdRom = 6,
    skDestNetwork = 7,
    skTestedDirectory = 8,
    skCancel = 9,
    skWarning = 10,
    skCompressedDirectory = 11,
    skError = 12, // the run failed
};

// Everything a backup run does to its window: the status window, the main window's status bar, controls and
// progress bar, the tray icon, the backup timer and the message loop. The main window implements it; the console
// program and the tests have their own. Every operation does nothing by default.
class TRunView
{
public:
    virtual ~TRunView() = default;

    // Status window
    virtual void ClearMessages() {}
    virtual void AddMessage(int kind, const QString &text)
    {
        (void)kind;
        (void)text;
    }
    virtual void AddCompressFile(const QString &path) { (void)path; }
    virtual void AddTestFile(const QString &path) { (void)path; }
    // 0: the button cancels the run ("&Abbrechen"); 1: it closes the window ("S&chliessen").
    virtual void SetButtonState(int state) { (void)state; }
    virtual void SetAutoShutdownVisible(bool visible) { (void)visible; }
    virtual bool AutoShutdownChecked() const { return false; }
    virtual void SetAutoShutdownChecked(bool checked) { (void)checked; }
    virtual void ShowStatusWindow() {}
    virtual void HideStatusWindow() {}

    // Main window
    virtual bool Hidden() const { return false; }
    virtual void SetHidden(bool hidden) { (void)hidden; }
    virtual void UpdateControls() {}
    virtual void EnableControls(bool enabled) { (void)enabled; }
    virtual void SetCancelEnabled(bool enabled) { (void)enabled; }  // ActionCancelBackup
    virtual void SetStatusText(const QString &text) { (void)text; } // panel 1 of StatusBar1
    virtual void SetProgressRange(int minimum, int maximum)
    {
        (void)minimum;
        (void)maximum;
    }
    virtual void SetProgressStep(int step) { (void)step; }
    virtual void SetProgressPosition(int position) { (void)position; }
    virtual void RestoreCursor() {}

    // Tray icon; kind 1 information, 3 error.
    virtual void ShowTrayBalloon(int kind, int timeoutMs, const QString &title, const QString &text)
    {
        (void)kind;
        (void)timeoutMs;
        (void)title;
        (void)text;
    }
    virtual void SetTrayTip(const QString &text, TTrayIcon icon)
    {
        (void)text;
        (void)icon;
    }

    // Automatic backups and the backup timer
    virtual bool AutoBackup() const { return false; }
    virtual void SetAutoBackup(bool on) { (void)on; }
    virtual void SetBackupTimerEnabled(bool enabled) { (void)enabled; }

    // Lets pending window messages run, so windows repaint and the cancel action can run.
    virtual void ProcessMessages() {}
};
