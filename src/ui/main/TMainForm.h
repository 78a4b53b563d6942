#pragma once

#include "platform/TSettingsLock.h"
#include "ui/main/TMainRunView.h"
#include "ui/main/TMainServices.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class TBackupFile;
class TBackupRun;
class TBackupSetMenu;
class TBackupTimer;
class TCustomBackupFile;
class TMainDialogActions;
class TMainHealth;
class TListViewStrings;
class TMainControls;
class TMainMenus;
class TMainSchedulerHost;
class TMainSession;
class TMainSetEditor;
class TMainStatusBar;
class TNotificationIcon;
class TSourceListEditor;
class TStatusForm;
class TSystem;
class TSystemClock;
struct TMainActions;

// The program's main window: shows the current backup set and edits it, reaches every function through its
// menus, drives backup runs and the scheduling pass, and lives behind a tray icon while hidden.
class TMainForm final : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(const TMainServices &services, QWidget *parent = nullptr);
    ~TMainForm() override;

    static constexpr int MinWidth = 465;
    static constexpr int MinHeight = 480;

    // Start-up: binds the settings, fills the window, registers the tray icon, runs one scheduling pass,
    // applies the command line and, on a first run, the first-run step.
    void FormCreate();
    // Shut-down: stores the source list, removes the tray icon and unbinds the settings.
    void FormDestroy();

    // The backup wizard (the action and the first-run step); nothing happens until one is given.
    std::function<void()> OnWizard;

    void LoadSet();
    void UpdateControls();
    void EnableControls(bool enabled);
    void SetAutoBackup(bool on);
    bool AutoBackup() const { return FAutoBackup; }
    bool Hidden() const { return FHidden; }
    void SetHidden(bool hide);
    void HideToTray();
    void ShowFromTray();
    bool CanAutoBackup() const;
    void MoveSettings(int target);

    // The close query: true lets the window close and the program end.
    bool FormCloseQuery();
    // The end-of-session query: answered like the close query.
    bool QueryEndSession();
    bool ShutdownRequested() const;
    bool ExitRequested() const;

    // Handlers
    void Beenden1Click();
    void AlleBenutzer1Click(QAction *clicked);
    void ActionToggleAutoBackupExecute();
    void ActionShowWindowExecute();
    void ActionHidewindowExecute();
    void ActionExecBackupExecute();
    void ActionCancelBackupExecute();
    void HelpContents1Execute();
    void TimerBackupTimer();
    void Timer2Timer();
    // The tray icon's double-click.
    void TrayDoubleClick();

    // Runs a handler; a failure is shown in an error box and ends the action.
    void Guard(const std::function<void()> &handler);

    // Parts
    TCustomBackupFile &BackupFile();
    TUserPrompts &Prompts() { return *FServices.Prompts; }
    const TMainServices &Services() const { return FServices; }
    TMainActions &Actions() const { return *FActions; }
    TMainControls &Controls() const { return *FControls; }
    TListViewStrings &SourceList();
    TStatusForm &StatusForm() const { return *FStatusForm; }
    TNotificationIcon &TrayIcon() const { return *FTray; }
    TBackupSetMenu &SetMenu() const { return *FSetMenu; }
    TMainSetEditor &SetEditor() const { return *FSetEditor; }
    TSourceListEditor &SourceEditor() const { return *FSourceEditor; }
    TMainDialogActions &DialogActions() const { return *FDialogActions; }
    TMainHealth &Health() const { return *FHealth; }
    TBackupRun &Run() const { return *FRun; }
    TBackupTimer &Scheduler() const { return *FScheduler; }
    QTimer *TimerBackup() const { return FTimerBackup; }
    QTimer *Timer2() const { return FTimer2; }
    TMainMenus &Menus() const { return *FMenus; }
    QMenu *PopupMenuList() const;
    QMenu *PopupMenu1() const;
    QMenu *PopupMenuBackup() const;
    QMenu *BackupSetMenu() const;
    QToolBar *ToolBar1() const;
    QString StatusPanel(int index) const;
    // The tray menu the right button opens now.
    QMenu *TrayMenu() const;

    // What runs, the scheduling pass and the command line see of the window.
    TMainRunView &RunView() const { return *FRunView; }
    TMainSchedulerHost &SchedulerHost() const { return *FSchedulerHost; }

    // Backup timer alone, without touching AutoBackup.
    void SetTimerEnabled(bool enabled);
    // Runs the current set synchronously, as the scheduling pass does.
    void RunBackup(bool automatic);
    // Shuts the computer down; throws EQuarvoError when that is refused.
    void ShutdownWindows();
    // The tray menu follows whether a run is under way.
    void UpdateTrayMenu();
    // A run started by this window is under way (from its first step to its last).
    bool Running() const { return FRunning; }
    // A run is under way / the last one was cancelled.
    bool Busy() const;
    bool Cancelled() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenus();
    void ConnectControls();
    void CreateRecord();
    void FormActivate();
    void ShowHelpFor(QObject *object);

    TMainServices FServices;
    std::unique_ptr<TSystemClock> FOwnClock;
    std::unique_ptr<TSystem> FSystem;
    std::unique_ptr<TMainActions> FActions;
    std::unique_ptr<TMainStatusBar> FStatusBar;
    std::unique_ptr<TMainRunView> FRunView;
    std::unique_ptr<TMainSchedulerHost> FSchedulerHost;
    std::unique_ptr<TMainMenus> FMenus;
    TMainControls *FControls = nullptr;
    std::unique_ptr<TBackupFile> FRecord;
    std::unique_ptr<TBackupRun> FRun;
    std::unique_ptr<TBackupTimer> FScheduler;
    // Shared with the head-less scheduler: only one of them starts the sets of a settings file.
    TSettingsLock FSchedulerLock;
    TStatusForm *FStatusForm = nullptr;
    TListViewStrings *FSourceList = nullptr;
    TBackupSetMenu *FSetMenu = nullptr;
    TMainSetEditor *FSetEditor = nullptr;
    TMainSession *FSession = nullptr;
    TSourceListEditor *FSourceEditor = nullptr;
    TMainDialogActions *FDialogActions = nullptr;
    TMainHealth *FHealth = nullptr;
    TNotificationIcon *FTray = nullptr;
    QTimer *FTimerBackup = nullptr;
    QTimer *FTimer2 = nullptr;
    bool FAutoBackup = true;
    bool FHidden = true;
    bool FRunning = false;
    bool FInPass = false;
    bool FDestroyed = false;
    bool FEnterInList = false;
};
