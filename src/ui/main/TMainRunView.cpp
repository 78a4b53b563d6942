/*
 * Implements TRunView for the main window by passing each call on to the form, its status form,
 * its actions or its tray icon. It holds only references to the form and to the status bar's
 * label, and writes the running text straight into that label. Own behaviour is limited to a few
 * calls: placing the status window when it first appears, ignoring the progress step, unwinding
 * every override cursor, and handing the tray tip back to the health monitor when the run ends.
 * Both referenced objects must outlive this view.
 */
#include "ui/main/TMainRunView.h"

#include "ui/common/TProgramIcons.h"
#include "ui/health/THealthMonitor.h"
#include "ui/main/TMainActions.h"
#include "ui/main/TMainForm.h"
#include "ui/main/TMainHealth.h"
#include "ui/main/TNotificationIcon.h"
#include "ui/main/TStatusForm.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

TMainRunView::TMainRunView(TMainForm &form, QLabel &statusText)
    : FForm(form)
    , FStatusText(statusText)
{}

// ---------------------------------------------------------------------------------------------------------------
// Status window

void TMainRunView::ClearMessages()
{
    FForm.StatusForm().ClearMessages();
}

void TMainRunView::AddMessage(int kind, const QString &text)
{
    FForm.StatusForm().AddMessage(kind, text);
}

void TMainRunView::AddCompressFile(const QString &path)
{
    FForm.StatusForm().AddCompressFile(path);
}

void TMainRunView::AddTestFile(const QString &path)
{
    FForm.StatusForm().AddTestFile(path);
}

void TMainRunView::SetButtonState(int state)
{
    FForm.StatusForm().SetButtonState(state);
}

void TMainRunView::SetAutoShutdownVisible(bool visible)
{
    FForm.StatusForm().SetAutoShutdownVisible(visible);
}

bool TMainRunView::AutoShutdownChecked() const
{
    return FForm.StatusForm().AutoShutdownChecked();
}

void TMainRunView::SetAutoShutdownChecked(bool checked)
{
    FForm.StatusForm().SetAutoShutdownChecked(checked);
}

void TMainRunView::ShowStatusWindow()
{
    TStatusForm &status = FForm.StatusForm();
    // Only a window not yet shown is placed, so one the user has moved stays where it is.
    if (!status.isVisible()) {
        // Over the middle of the main window, or of the screen while the main window is hidden.
        const QRect over = FForm.isVisible() ? FForm.frameGeometry() : FForm.screen()->availableGeometry();
        // rect() starts at 0,0, so its center is half the size. For example, a frame from
        // (100,100) of 800 by 600 has its center near (499,399), and a 400 by 300 status window
        // with its center at (199,149) moves to (300,250).
        status.move(over.center() - status.rect().center());
    }
    status.show();
    status.raise();
}

void TMainRunView::HideStatusWindow()
{
    FForm.StatusForm().hide();
}

// ---------------------------------------------------------------------------------------------------------------
// Main window

bool TMainRunView::Hidden() const
{
    return FForm.Hidden();
}

void TMainRunView::SetHidden(bool hidden)
{
    FForm.SetHidden(hidden);
}

void TMainRunView::UpdateControls()
{
    FForm.UpdateControls();
}

void TMainRunView::EnableControls(bool enabled)
{
    FForm.EnableControls(enabled);
}

void TMainRunView::SetCancelEnabled(bool enabled)
{
    FForm.Actions().ActionCancelBackup->setEnabled(enabled);
    // The tray's run menu holds its own cancel action, CancelBackup2, rather than
    // ActionCancelBackup, so the tray menu is updated after the tool bar's action.
    FForm.UpdateTrayMenu();
}

void TMainRunView::SetStatusText(const QString &text)
{
    FStatusText.setText(text);
}

void TMainRunView::SetProgressRange(int minimum, int maximum)
{
    FForm.StatusForm().ProgressBar()->setRange(minimum, maximum);
}

void TMainRunView::SetProgressStep(int step)
{
    (void)step; // the bar moves by positions only
}

void TMainRunView::SetProgressPosition(int position)
{
    FForm.StatusForm().ProgressBar()->setValue(position);
}

void TMainRunView::RestoreCursor()
{
    // Qt stacks override cursors and each restore removes only one, so the loop runs until none is
    // left, however many the run set.
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------------------------
// Tray icon

void TMainRunView::ShowTrayBalloon(int kind, int timeoutMs, const QString &title, const QString &text)
{
    FForm.TrayIcon().ShowTrayBalloon(kind, timeoutMs, title, text);
}

// The text is used only for icons other than ApplicationIcon, and every such icon shows as the run
// icon.
void TMainRunView::SetTrayTip(const QString &text, TTrayIcon icon)
{
    // Back to the program's own tip: with the sets' health, as it was before the run.
    if (icon == TTrayIcon::ApplicationIcon)
        FForm.Health().Monitor().ShowInTray();
    else
        FForm.TrayIcon().SetTrayTip(text, TProgramIcons::RunIcon());
}

// ---------------------------------------------------------------------------------------------------------------
// Automatic backups

bool TMainRunView::AutoBackup() const
{
    return FForm.AutoBackup();
}

void TMainRunView::SetAutoBackup(bool on)
{
    FForm.SetAutoBackup(on);
}

void TMainRunView::SetBackupTimerEnabled(bool enabled)
{
    // A tick during the run finds it running and returns (TimerBackupTimer), so the run may switch it on at its end.
    FForm.SetTimerEnabled(enabled);
}

void TMainRunView::ProcessMessages()
{
    // Runs pending events, including the window's own handlers, before the run goes on.
    QCoreApplication::processEvents();
}
