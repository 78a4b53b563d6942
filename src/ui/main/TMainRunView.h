#pragma once

#include "engine/TRunView.h"

class QLabel;
class TMainForm;

// What a backup run shows in the main window: the status window with its messages and progress bar, the status
// bar's running text, the cancel action, the tray icon, and the window's own state and controls.
class TMainRunView final : public TRunView
{
public:
    // statusText: the status bar's panel that shows the running text.
    TMainRunView(TMainForm &form, QLabel &statusText);

    // Status window
    void ClearMessages() override;
    void AddMessage(int kind, const QString &text) override;
    void AddCompressFile(const QString &path) override;
    void AddTestFile(const QString &path) override;
    void SetButtonState(int state) override;
    void SetAutoShutdownVisible(bool visible) override;
    bool AutoShutdownChecked() const override;
    void SetAutoShutdownChecked(bool checked) override;
    void ShowStatusWindow() override;
    void HideStatusWindow() override;

    // Main window
    bool Hidden() const override;
    void SetHidden(bool hidden) override;
    void UpdateControls() override;
    void EnableControls(bool enabled) override;
    void SetCancelEnabled(bool enabled) override;
    void SetStatusText(const QString &text) override;
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressStep(int step) override;
    void SetProgressPosition(int position) override;
    void RestoreCursor() override;

    // Tray icon
    void ShowTrayBalloon(int kind, int timeoutMs, const QString &title, const QString &text) override;
    void SetTrayTip(const QString &text, TTrayIcon icon) override;

    // Automatic backups and the backup timer
    bool AutoBackup() const override;
    void SetAutoBackup(bool on) override;
    void SetBackupTimerEnabled(bool enabled) override;

    void ProcessMessages() override;

private:
    TMainForm &FForm;
    QLabel &FStatusText;
};
