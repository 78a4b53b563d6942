/*
 * Builds the main window from injected services and wires its helpers; the work that needs
 * settings waits for FormCreate, which creates the backup run, the scheduler and the settings
 * record, loads the current set and runs one scheduling pass. User actions reach the form through
 * QAction connections, each wrapped in Guard, so an EQuarvoError or std::exception becomes an
 * error box. FRecord is the central shared state; the set editor and the set menu read it through
 * lambdas, so they follow the record that CreateRecord and MoveSettings replace. FTimerBackup
 * starts scheduling passes and FTimer2 pumps the event queue. FRunning and FInPass keep a pass
 * from starting while a run or another pass is under way.
 */
#include "ui/main/TMainForm.h"

#include "engine/TBackupRun.h"
#include "platform/EQuarvoError.h"
#include "platform/ProgramVersion.h"
#include "platform/TClock.h"
#include "platform/TDriveTypes.h"
#include "platform/TShutdown.h"
#include "platform/TUserPrompts.h"
#include "schedule/NextBackupTime.h"
#include "schedule/TBackupTimer.h"
#include "schedule/TCommandLine.h"
#include "schedule/TSystem.h"
#include "settings/TBackupFile.h"
#include "ui/common/TListViewExt.h"
#include "ui/common/TListViewStrings.h"
#include "ui/common/TMenuKeysFirst.h"
#include "ui/common/TProgramIcons.h"
#include "ui/dialogs/THelpSystem.h"
#include "ui/health/THealthMonitor.h"
#include "ui/main/TBackupSetMenu.h"
#include "ui/main/TMainActions.h"
#include "ui/main/TMainControls.h"
#include "ui/main/TMainDialogActions.h"
#include "ui/main/TMainHealth.h"
#include "ui/main/TMainMenus.h"
#include "ui/main/TMainRunView.h"
#include "ui/main/TMainSchedulerHost.h"
#include "ui/main/TMainSession.h"
#include "ui/main/TMainSetEditor.h"
#include "ui/main/TMainStatusBar.h"
#include "ui/main/TNotificationIcon.h"
#include "ui/main/TSourceListEditor.h"
#include "ui/main/TStatusForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

TMainForm::TMainForm(const TMainServices &services, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , FServices(services)
{
    setObjectName(QStringLiteral("MainForm"));
    // With no injected clock, the form owns a system clock in FOwnClock and stores its raw pointer
    // in FServices, so every later reader takes the clock from FServices alike; FOwnClock has to
    // outlive those readers.
    if (FServices.Clock == nullptr) {
        FOwnClock = std::make_unique<TSystemClock>();
        FServices.Clock = FOwnClock.get();
    }
    setWindowTitle(ProgramVersion::ProductName());
    setWindowIcon(TProgramIcons::ApplicationIcon());

    // ShutdownWindows and ShutdownRequested only forward to this object, which holds the shutdown
    // service.
    FSystem = std::make_unique<TSystem>(FServices.Shutdown);
    FActions = std::make_unique<TMainActions>(this);
    FControls = new TMainControls(this);
    setCentralWidget(FControls);

    // Status bar: "AUTO"/"MANU" and the running text
    FStatusBar = std::make_unique<TMainStatusBar>(*statusBar());
    // The run view writes into the status bar's running text, so FStatusBar has to exist before
    // this line.
    FRunView = std::make_unique<TMainRunView>(*this, FStatusBar->RunningText());
    FSchedulerHost = std::make_unique<TMainSchedulerHost>(*this);

    FSourceList = new TListViewStrings(this);
    FSourceList->SetListView(FControls->ListView1);
    FSourceList->KeepEvents = true;

    // The source editor gets callbacks instead of the form: one switches the backup timer, one
    // reads FAutoBackup, and one reports the list as locked while ListView1 is disabled, as
    // EnableControls(false) leaves it.
    FSourceEditor =
        new TSourceListEditor({FSourceList, FServices.Dialogs, this, [this](bool on) { SetTimerEnabled(on); },
                               [this] { return FAutoBackup; }, [this] { return !FControls->ListView1->isEnabled(); }},
                              this);

    FStatusForm = new TStatusForm(this, FServices.Clock);
    FTray = new TNotificationIcon(this);
    // Only a true TrayAvailable is copied; a false one leaves the icon's own setting as it is.
    if (FServices.TrayAvailable)
        FTray->IsAvailable = FServices.TrayAvailable;
    FTray->OnDoubleClick = [this] { TrayDoubleClick(); };

    // Fires every 5000 ms and starts a scheduling pass; it is started through SetTimerEnabled,
    // which keeps it stopped once FDestroyed is set.
    FTimerBackup = new QTimer(this);
    FTimerBackup->setObjectName(QStringLiteral("TimerBackup"));
    FTimerBackup->setInterval(5000);
    // Fires every 10000 ms and only pumps pending events; FormCreate starts it.
    FTimer2 = new QTimer(this);
    FTimer2->setObjectName(QStringLiteral("Timer2"));
    FTimer2->setInterval(10000);
    connect(FTimerBackup, &QTimer::timeout, this, &TMainForm::TimerBackupTimer);
    connect(FTimer2, &QTimer::timeout, this, &TMainForm::Timer2Timer);

    // BuildMenus has to come first: ConnectControls hands FMenus->BackupSetMenu() to the set menu,
    // and the list's context menu reads FMenus.
    BuildMenus();
    ConnectControls();
    // FDialogActions and FHealth are created after ConnectControls, so code that can run earlier
    // checks FHealth for null, as LoadSet and UpdateControls do.
    FDialogActions = new TMainDialogActions(*this);
    FHealth = new TMainHealth(*this);
    connect(FActions->ActionHealthOverview, &QAction::triggered, this,
            [this] { Guard([this] { FHealth->ActionHealthOverviewExecute(); }); });

    // Never below 465 x 480, and never so small that a caption is cut off with larger fonts.
    setMinimumSize(QSize(MinWidth, MinHeight).expandedTo(minimumSizeHint()));
    // The opening size is never below the minimum; with MinWidth 465 and MinHeight 480, std::max
    // picks 620 and 560.
    resize(std::max(MinWidth, 620), std::max(MinHeight, 560));
    // The window opens in the middle of the screen.
    if (const QScreen *where = screen())
        move(where->availableGeometry().center() - rect().center());
    // FSession takes the whole form, so it is built once every other part is in place;
    // FormCloseQuery and QueryEndSession forward to it.
    FSession = new TMainSession(*this);
}

// FormDestroy guards itself with FDestroyed, so calling it here after an explicit FormDestroy does
// nothing more.
TMainForm::~TMainForm()
{
    FormDestroy();
}

// ---------------------------------------------------------------------------------------------------------------
// Menus and connections

void TMainForm::BuildMenus()
{
    TMainActions &a = *FActions;
    // FMenus owns the menus, tool bar and popup menus that the form's getters hand out.
    FMenus = std::make_unique<TMainMenus>(*this, a, this); // F1 on a highlighted entry opens its topic

    // Shortcuts work wherever the window has the focus; the list's own keys only in the list.
    addActions({a.ActionAddSourceDir, a.ActionAddSourceFile, a.ActionExecBackup, a.ActionWizard});
    TMenuKeysFirst::MenusBeforeLabels(menuBar(), this);
    // The destination field has the focus at start; its select-all must not swallow the wizard's key.
    TMenuKeysFirst::ShortcutsBeforeField(FControls->EditDestDir, {a.ActionWizard->shortcut()});
    // Qt::WidgetShortcut only fires for an action added to the widget that has the focus, so both
    // steps are needed: the context alone would make these keys dead, the addAction alone would
    // leave them window-wide.
    for (QAction *action : {a.Bearbeiten1, a.Loeschen1}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        FControls->ListView1->addAction(action);
    }
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        // Esc cancels a run; outside a run there is nothing to cancel.
        if (FActions->ActionCancelBackup->isEnabled())
            Guard([this] { ActionCancelBackupExecute(); });
    });
    // ShowHelpFor walks up from the focused widget through its parents to the first object with a
    // help topic.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { ShowHelpFor(QApplication::focusWidget()); });
}

void TMainForm::ConnectControls()
{
    TMainActions &a = *FActions;
    TMainControls &c = *FControls;
    // Captures the member pointer by value, so the connected lambda still holds the handler after
    // ConnectControls returns.
    auto on = [this](QAction *action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
    };

    // The record callback is asked on each use and can return null when no record exists; the
    // priority callback reaches FRun, which exists only after FormCreate.
    FSetEditor =
        new TMainSetEditor({FControls, FActions.get(), FSourceList, &FServices, this,
                            [this]() -> TCustomBackupFile * { return FRecord.get(); }, [this] { UpdateControls(); },
                            [this](const auto &handler) { Guard(handler); }, [this] { return Busy(); },
                            [this](int priorityClass) { FRun->Priority().Set(priorityClass); }},
                           this);
    FSetEditor->Connect();
    // The inner lambda captures sender and file by reference; Guard calls it before OnDropFile
    // returns, while both still exist.
    c.ListView1->OnDropFile = [this](TListViewExt &sender, const QString &file) {
        Guard([&] { FSourceEditor->ListView1DropFile(sender, file); });
    };
    connect(c.ListView1, &QTreeWidget::itemDoubleClicked, this,
            [this] { Guard([this] { FSourceEditor->Aendern1Click(); }); });
    c.ListView1->installEventFilter(this); // Enter released in the list changes the selected source
    // Right-click opens nothing while the list is disabled; pos comes in viewport coordinates for
    // a scroll area, hence the viewport's mapToGlobal.
    connect(c.ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (FControls->ListView1->isEnabled())
            FMenus->PopupMenuList()->popup(FControls->ListView1->viewport()->mapToGlobal(pos));
    });

    connect(a.ActionAddSourceDir, &QAction::triggered, this,
            [this] { Guard([this] { FSourceEditor->ActionAddSourceDirExecute(); }); });
    connect(a.ActionAddSourceFile, &QAction::triggered, this,
            [this] { Guard([this] { FSourceEditor->ActionAddSourceFileExecute(); }); });
    connect(a.Aendern1, &QAction::triggered, this, [this] { Guard([this] { FSourceEditor->Aendern1Click(); }); });
    connect(a.Bearbeiten1, &QAction::triggered, this, [this] { Guard([this] { FSourceEditor->Bearbeiten1Click(); }); });
    connect(a.Loeschen1, &QAction::triggered, this, [this] { Guard([this] { FSourceEditor->Loeschen1Click(); }); });

    // The tool-bar action and its menu entry call the same handler, each through Guard.
    on(a.ActionExecBackup, &TMainForm::ActionExecBackupExecute);
    on(a.ExecBackup1, &TMainForm::ActionExecBackupExecute);
    on(a.ActionCancelBackup, &TMainForm::ActionCancelBackupExecute);
    on(a.CancelBackup2, &TMainForm::ActionCancelBackupExecute);
    on(a.ActionToggleAutoBackup, &TMainForm::ActionToggleAutoBackupExecute);
    on(a.ActionShowWindow, &TMainForm::ActionShowWindowExecute);
    on(a.ActionHidewindow, &TMainForm::ActionHidewindowExecute);
    on(a.HelpContents1, &TMainForm::HelpContents1Execute);
    on(a.Beenden1, &TMainForm::Beenden1Click);
    on(a.Beenden2, &TMainForm::Beenden1Click);
    // The group passes the action that was clicked; AlleBenutzer1Click maps it to a settings
    // location.
    connect(a.UserGroup, &QActionGroup::triggered, this,
            [this](QAction *action) { Guard([this, action] { AlleBenutzer1Click(action); }); });
    // The two entries that stand for an action follow its enabled state.
    connect(a.ActionExecBackup, &QAction::enabledChanged, a.ExecBackup1, &QAction::setEnabled);
    connect(a.ActionCancelBackup, &QAction::enabledChanged, a.CancelBackup2, &QAction::setEnabled);

    // The set menu reaches the record through BackupFile(), which throws EQuarvoError when no
    // record is open; Guard shows that as an error box.
    FSetMenu = new TBackupSetMenu(FMenus->BackupSetMenu(),
                                  {[this]() -> TCustomBackupFile & { return BackupFile(); }, FSourceList,
                                   FServices.Dialogs, FServices.Prompts, this, [this] { UpdateControls(); }},
                                  this);
    connect(a.ActionNewBackupSet, &QAction::triggered, this,
            [this] { Guard([this] { FSetMenu->ActionNewBackupSetExecute(); }); });
    connect(a.ActionRenameBackupSet, &QAction::triggered, this,
            [this] { Guard([this] { FSetMenu->ActionRenameBackupSetExecute(); }); });
    connect(a.ActionDeleteBackupSet, &QAction::triggered, this,
            [this] { Guard([this] { FSetMenu->ActionDeleteBackupSetExecute(); }); });
    connect(a.ActionCopyBackupSet, &QAction::triggered, this,
            [this] { Guard([this] { FSetMenu->ActionCopyBackupSetExecute(); }); });

    // The status form's minimize hides the main window to the tray, and its cancel cancels the
    // run.
    FStatusForm->OnMinimize = [this] { Guard([this] { ActionHidewindowExecute(); }); };
    FStatusForm->OnCancel = [this] { Guard([this] { ActionCancelBackupExecute(); }); };
}

// Only EQuarvoError and std::exception are caught; any other exception leaves Guard. EQuarvoError
// shows its Message(); other std::exception types show what(), decoded from the local 8-bit
// encoding.
void TMainForm::Guard(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const EQuarvoError &error) {
        FServices.Prompts->Error(error.Message());
    } catch (const std::exception &error) {
        FServices.Prompts->Error(QString::fromLocal8Bit(error.what()));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Start-up and shut-down

void TMainForm::CreateRecord()
{
    // Each call builds a fresh record for Backup.ini in the settings folder, giving it the
    // prompts, drive types and autostart entry, and rebinds the run to it when a run exists.
    FRecord = std::make_unique<TBackupFile>();
    FRecord->SetPrompts(FServices.Prompts);
    FRecord->SetDriveTypes(FServices.Drives);
    FRecord->SetAutostartEntry(FServices.Autostart);
    // Every change reported by the record reloads the set into the window.
    FRecord->OnChange = [this](TCustomBackupFile &) { LoadSet(); };
    FRecord->SetFileName(FServices.SettingsFolder() + QStringLiteral("Backup.ini"));
    if (FRun)
        FRun->SetRecord(FRecord.get());
}

// Runs after construction; all steps share one try, so a failure shows an error box and skips
// every step after it.
void TMainForm::FormCreate()
{
    bool helpMissing = false;
    int startLocation = 0;
    try {
        std::srand(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
        // The next backup time is computed with the injected clock, the same one the status bar
        // and the scheduler use.
        FRun = std::make_unique<TBackupRun>(*FRunView, *FServices.Prompts);
        FRun->SetClock(FServices.Clock);
        FRun->SetDriveTypes(FServices.Drives);
        FRun->NextBackupTime = [this](const TCustomBackupFile &set) {
            return ::NextBackupTime(set, set.CurrentSet(), *FServices.Clock);
        };
        FDialogActions->AttachRun();
        // The exit request is cleared and the shared lock set before the first pass below runs.
        FScheduler = std::make_unique<TBackupTimer>(*FSchedulerHost, *FSchedulerHost, *FServices.Clock);
        FScheduler->SetExitRequested(false);
        FScheduler->SetLock(&FSchedulerLock);

        FStatusForm->SetMinimizeCaption(QStringLiteral("&Minimieren"));
        FStatusForm->SetAutoShutdownCaption(QStringLiteral("Auto-&Shutdown"));

        // Read before CreateRecord and any move; without a SettingsLocation callback it counts as
        // 1, so the wizard at the end only runs when the callback reports 0.
        startLocation = FServices.SettingsLocation ? FServices.SettingsLocation() : 1;
        CreateRecord();
        // When the location reports 4, the settings go to location 1 at once; MoveSettings
        // releases and recreates the record made just above.
        if (FServices.SettingsLocation && FServices.SettingsLocation() == 4)
            MoveSettings(1);
        FDialogActions->SettingsChanged();

        // The window counts as hidden at start, so UpdateControls enables ActionShowWindow and
        // disables ActionHidewindow.
        FHidden = true;
        FAutoBackup = true;
        LoadSet();
        UpdateControls();
        FTray->AddTrayIcon(TProgramIcons::ApplicationIcon(), ProgramVersion::ProductName());
        UpdateTrayMenu();
        FHealth->Monitor().Refresh();
        FHealth->Monitor().Start();
        FTimer2->start();
        // This starts FTimerBackup; the direct call below runs the first pass now instead of 5
        // seconds later.
        SetAutoBackup(true);

        TimerBackupTimer();

        // A missing help folder is reported, but an unattended start still does its backup and its exit.
        if (FServices.Help != nullptr) {
            // Caught here so the command line and the wizard below still run; the outer catch
            // would skip them.
            try {
                FServices.Help->Lookup(FServices.HelpFile.isEmpty() ? THelpSystem::DefaultHelpFile()
                                                                    : FServices.HelpFile,
                                       FServices.ProgramDir);
            } catch (const EQuarvoError &error) {
                helpMissing = true;
                FServices.Prompts->Error(error.Message());
            }
        }
        (void)helpMissing;

        // The command line is applied after the first pass, with the timers already running.
        TCommandLine(FServices.Arguments).Apply(*FSchedulerHost, *FScheduler);

        if (startLocation == 0)
            FDialogActions->ActionWizardExecute();
    } catch (const EQuarvoError &error) {
        FServices.Prompts->Error(error.Message());
    } catch (const std::exception &error) {
        FServices.Prompts->Error(QString::fromLocal8Bit(error.what()));
    }
}

// FDestroyed makes every call after the first return at once. The timers stop first so no pass
// starts during teardown; the steps that can throw sit in their own try blocks, so a failure there
// does not keep the tray icon from being removed.
void TMainForm::FormDestroy()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    FTimerBackup->stop();
    FTimer2->stop();
    if (FServices.Help != nullptr)
        FServices.Help->CloseAll();
    try {
        if (FRecord)
            FRecord->SetSourceList(FSourceList->Strings());
    } catch (...) {
        // the settings may be unwritable at the end; nothing more can be done about it here
    }
    FTray->RemoveTrayIcon();
    try {
        // The run is detached from the dialog actions and unbound before the record is reset, so
        // neither keeps a pointer to the destroyed record.
        FSourceList->SetShowSize(false);
        if (FRun) {
            FDialogActions->DetachRun();
            FRun->SetRecord(nullptr);
        }
        FRecord.reset();
    } catch (...) {
    }
}

// Returns at once when target is the current location. Otherwise it stops the timer, stores the
// source list, releases the record, relocates the file and then creates and loads a new record in
// any case; a relocation failure is held and rethrown only after the new record is in place.
void TMainForm::MoveSettings(int target)
{
    if (FServices.SettingsLocation && target == FServices.SettingsLocation())
        return;
    SetTimerEnabled(false);
    // Its destructor runs on every way out, the rethrow included, and restarts the timer according
    // to FAutoBackup.
    struct TRestore
    {
        TMainForm &Form;
        ~TRestore()
        {
            Form.SetTimerEnabled(Form.FAutoBackup);
            Form.FDialogActions->SettingsChanged();
        }
    } restore{*this};
    // The source list is stored before the record is released, so the relocated file holds the
    // window's current list.
    if (FRecord) {
        FRecord->SetSourceList(FSourceList->Strings());
        if (FRun)
            FRun->SetRecord(nullptr);
        FRecord.reset();
    }
    QString failure;
    try {
        if (FServices.RelocateSettingsFile)
            FServices.RelocateSettingsFile(target);
    } catch (const EQuarvoError &error) {
        failure = error.Message();
    }
    // Whatever the move did, the window goes on with the settings file now in effect.
    CreateRecord();
    // failure stays empty unless RelocateSettingsFile threw EQuarvoError; other exceptions leave
    // at once, with TRestore still running.
    LoadSet();
    if (!failure.isEmpty())
        throw EQuarvoError(failure);
}

// Checks the clicked entry first, so the tests below see it: AlleBenutzer1 gives location 1,
// angemeldeterBenutzer1 gives 2, and any other entry moves nothing.
void TMainForm::AlleBenutzer1Click(QAction *clicked)
{
    clicked->setChecked(true);
    if (FActions->AlleBenutzer1->isChecked())
        MoveSettings(1);
    else if (FActions->angemeldeterBenutzer1->isChecked())
        MoveSettings(2);
}

// ---------------------------------------------------------------------------------------------------------------
// Filling the window

TCustomBackupFile &TMainForm::BackupFile()
{
    // Throws when no record is open, as in the middle of MoveSettings or after FormDestroy.
    if (!FRecord)
        throw EQuarvoError(QStringLiteral("Keine Einstellungsdatei geöffnet"));
    return *FRecord;
}

TListViewStrings &TMainForm::SourceList()
{
    // Each call copies the record's subdirectory, exclude and file-size options into the list
    // before handing it out; without a record the list keeps the options it had.
    if (FRecord) {
        FSourceList->IncludeSubDirs = FRecord->SubDirs();
        FSourceList->SetExclude(FRecord->Exclude());
        FSourceList->SetShowSize(FRecord->ShowFileSize());
    }
    return *FSourceList;
}

// Rebuilds the set menu, marks its entries in the health monitor, then loads the set into the
// editor; without a record nothing changes.
void TMainForm::LoadSet()
{
    if (!FRecord)
        return;
    FSetMenu->BuildSetMenu();
    if (FHealth != nullptr)
        FHealth->Monitor().MarkSetEntries(FSetMenu->SetEntries());
    FSetEditor->LoadSet(*FRecord);
}

// False without a record or with an empty source list; otherwise the set-level check decides.
bool TMainForm::CanAutoBackup() const
{
    if (!FRecord || FSourceList->Count() == 0)
        return false;
    return ::CanAutoBackup(*FRecord, FRecord->CurrentSet());
}

// The auto-backup indicator is updated even without a record; everything after the early return
// needs one.
void TMainForm::UpdateControls()
{
    TMainActions &a = *FActions;
    a.ActionToggleAutoBackup->setChecked(FAutoBackup);
    FStatusBar->ShowAutoBackup(FAutoBackup);
    if (!FRecord)
        return;
    TCustomBackupFile &r = *FRecord;
    FStatusBar->ShowNextBackup(r, CanAutoBackup(), *FServices.Clock,
                               FHealth != nullptr ? FHealth->Monitor().Summary() : QString());

    a.ActionHidewindow->setEnabled(!FHidden);
    a.ActionShowWindow->setEnabled(FHidden);
    FSetEditor->UpdateControls(r);

    // For a set named Daily the title reads product name, space, file version, then " Satz:
    // Daily".
    setWindowTitle(TSystem::ProgramProductName() + QLatin1Char(' ') + TSystem::ProgramFileVersion() +
                   QStringLiteral(" Satz: ") + r.CurrentSet());

    UpdateTrayMenu();
}

// Example for the timer: enabled true, FAutoBackup true and FRunning true leave it stopped.
void TMainForm::EnableControls(bool enabled)
{
    TMainActions &a = *FActions;
    TMainControls &c = *FControls;
    for (QMenu *menu : FMenus->MainMenus())
        menu->menuAction()->setEnabled(enabled);
    for (QWidget *widget : std::initializer_list<QWidget *>{c.ButtonDest, c.ListView1, c.EditDestDir, c.SpinEdit1,
                                                            c.GroupBoxOptions, c.CheckBoxFTP, c.CheckBoxCloud})
        widget->setEnabled(enabled);
    // The timer never runs inside a run, even when the run's last event enables the controls again.
    SetTimerEnabled(enabled && FAutoBackup && !FRunning);
    for (QAction *action :
         {a.ActionAddSourceDir, a.ActionAddSourceFile, a.ActionSetInterval, a.ActionExecBackup,
          a.ActionToggleAutoBackup, a.ActionShowLog, a.ActionWizard, a.ActionPassword, a.ActionFTPProperties,
          a.ActionRestore, a.ActionExclude, a.ActionCommands, a.ActionCloudProperties})
        action->setEnabled(enabled);
    UpdateTrayMenu();
}

void TMainForm::UpdateTrayMenu()
{
    FTray->SetMenu(TrayMenu());
}

// While a run is busy the tray opens PopupMenuBackup, otherwise PopupMenu1; UpdateTrayMenu
// reapplies the choice after each run and from UpdateControls and EnableControls.
QMenu *TMainForm::TrayMenu() const
{
    return Busy() ? FMenus->PopupMenuBackup() : FMenus->PopupMenu1();
}

QMenu *TMainForm::PopupMenuList() const
{
    return FMenus->PopupMenuList();
}

QMenu *TMainForm::PopupMenu1() const
{
    return FMenus->PopupMenu1();
}

QMenu *TMainForm::PopupMenuBackup() const
{
    return FMenus->PopupMenuBackup();
}

QMenu *TMainForm::BackupSetMenu() const
{
    return FMenus->BackupSetMenu();
}

QToolBar *TMainForm::ToolBar1() const
{
    return FMenus->ToolBar1();
}

QString TMainForm::StatusPanel(int index) const
{
    return FStatusBar->Panel(index);
}

// ---------------------------------------------------------------------------------------------------------------
// Handlers of the controls

void TMainForm::Beenden1Click()
{
    close();
}

void TMainForm::ActionToggleAutoBackupExecute()
{
    SetAutoBackup(!FAutoBackup);
    UpdateControls();
    FHealth->Monitor().Refresh();
}

void TMainForm::HelpContents1Execute()
{
    if (FServices.Help != nullptr)
        FServices.Help->ShowTopic(100);
}

// HelpTopic returning 0 means no topic, so the walk goes on to the parent; a null object or a
// chain without a topic falls back to topic 100.
void TMainForm::ShowHelpFor(QObject *object)
{
    int topic = 0;
    for (QObject *o = object; o != nullptr && topic == 0; o = o->parent())
        topic = TMainActions::HelpTopic(o);
    if (FServices.Help != nullptr)
        FServices.Help->ShowTopic(topic != 0 ? topic : 100);
}

// ---------------------------------------------------------------------------------------------------------------
// Showing and hiding

void TMainForm::HideToTray()
{
    if (FTray->Registered()) {
        hide();
    } else {
        // Without a notification area the window cannot vanish: it goes to the task bar instead.
        showMinimized();
    }
    // Set in both branches, so the show action stays enabled even when the window only went to the
    // task bar.
    FHidden = true;
}

void TMainForm::ShowFromTray()
{
    showNormal();
    raise();
    activateWindow();
    FHidden = false;
}

void TMainForm::SetHidden(bool hide)
{
    if (hide)
        HideToTray();
    else
        ShowFromTray();
}

// The status form comes back only while a run started by this window is under way.
void TMainForm::ActionShowWindowExecute()
{
    ShowFromTray();
    if (FRunning)
        FStatusForm->show();
    raise();
    activateWindow();
    UpdateControls();
}

// The source list is written to the record before the window goes, and the balloon appears only
// during a run.
void TMainForm::ActionHidewindowExecute()
{
    if (FRecord)
        FRecord->SetSourceList(FSourceList->Strings());
    HideToTray();
    FStatusForm->hide();
    UpdateControls();
    if (FRunning && FRecord)
        FRunView->ShowTrayBalloon(
            1, 1000, QStringLiteral("Backup wird fortgesetzt"),
            QStringLiteral("Satz: ") + FRecord->CurrentSet() +
                QStringLiteral("\rZum Wiederherstellen des Fensters klicken Sie dieses Icon doppelt an."));
}

// ActionHidewindow is enabled exactly when FHidden is false (set in UpdateControls), so its state
// serves as the current visibility.
void TMainForm::TrayDoubleClick()
{
    Guard([this] {
        if (FActions->ActionHidewindow->isEnabled())
            ActionHidewindowExecute();
        else
            ActionShowWindowExecute();
    });
}

// Rows with file sizes are refreshed only outside a run.
void TMainForm::FormActivate()
{
    if (FStatusForm->isVisible())
        FStatusForm->raise();
    UpdateControls();
    if (FRecord && FRecord->ShowFileSize() && !FRunning)
        FSourceList->RefreshRows();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The FDestroyed test keeps activations after FormDestroy from calling FormActivate.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !FDestroyed)
        Guard([this] { FormActivate(); });
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The minimum size is also a hint; some window managers ignore it.
    if (width() < minimumWidth() || height() < minimumHeight())
        resize(std::max(width(), minimumWidth()), std::max(height(), minimumHeight()));
}

// F1 inside a menu shows help for the highlighted entry, or the menu itself, and is consumed.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            ShowHelpFor(menu->activeAction() != nullptr ? static_cast<QObject *>(menu->activeAction()) : menu);
            return true;
        }
    }
    // Example: a held Enter sets FEnterInList on the first press, auto-repeated presses clear it,
    // so the final release changes nothing.
    if (watched == FControls->ListView1 && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Only an Enter pressed in the list itself counts, not the one that ends editing a row in place.
        if (enter && event->type() == QEvent::KeyPress)
            FEnterInList = !key->isAutoRepeat();
        else if (enter && FEnterInList) {
            FEnterInList = false;
            Guard([this] { FSourceEditor->Aendern1Click(); });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------------
// Closing

bool TMainForm::ExitRequested() const
{
    // False until FormCreate has created the scheduler.
    return FScheduler && FScheduler->ExitRequested();
}

bool TMainForm::FormCloseQuery()
{
    return FSession->FormCloseQuery();
}

// A refused close ignores the event and the window stays; an accepted one hides the status form
// and calls Terminate when given.
void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    FStatusForm->hide();
    if (FServices.Terminate)
        FServices.Terminate();
}

bool TMainForm::QueryEndSession()
{
    return FSession->QueryEndSession();
}

// ---------------------------------------------------------------------------------------------------------------
// Runs and the scheduling pass

void TMainForm::ActionExecBackupExecute()
{
    // The set name is taken before the run, so the health monitor refreshes the set that ran even
    // if the current set changes.
    const QString set = FRecord ? FRecord->CurrentSet() : QString();
    FRunning = true;
    bool shutdown = false;
    {
        struct TEnd
        {
            bool &Running;
            ~TEnd() { Running = false; }
        } end{FRunning};
        // TEnd clears FRunning when the block ends, even by an exception, which then skips the
        // tray update, the refresh and the shutdown.
        shutdown = FRun->ActionExecBackupExecute();
    }
    UpdateTrayMenu();
    FHealth->Monitor().Refresh(set);
    if (shutdown)
        ShutdownWindows();
}

void TMainForm::ActionCancelBackupExecute()
{
    FRun->ActionCancelBackupExecute();
}

// Handles nested calls: if FRunning was already true, outer is false, the flag stays for the outer
// caller and no refresh happens here.
void TMainForm::RunBackup(bool automatic)
{
    const bool outer = !FRunning;
    FRunning = true;
    struct TEnd
    {
        bool &Running;
        bool Outer;
        ~TEnd()
        {
            if (Outer)
                Running = false;
        }
    } end{FRunning, outer};
    const QString set = FRecord ? FRecord->CurrentSet() : QString();
    FRun->RunBackup(automatic);
    if (outer) {
        FRunning = false;
        FHealth->Monitor().Refresh(set);
    }
}

// Skips while a pass is under way, a run started by this window is under way, or FormCreate has
// not created the scheduler; TEnd clears FInPass even when the pass throws.
void TMainForm::TimerBackupTimer()
{
    if (FInPass || FRunning || !FScheduler)
        return;
    FInPass = true;
    struct TEnd
    {
        bool &Flag;
        ~TEnd() { Flag = false; }
    } end{FInPass};
    FScheduler->TimerBackupTimer();
}

// Every 10 seconds, handles whatever events are pending.
void TMainForm::Timer2Timer()
{
    QCoreApplication::processEvents();
}

void TMainForm::ShutdownWindows()
{
    FSystem->ShutdownWindows();
}

bool TMainForm::ShutdownRequested() const
{
    return FSystem->ShutdownRequested;
}

bool TMainForm::Busy() const
{
    // False before FormCreate creates the run.
    return FRun && FRun->Busy();
}

bool TMainForm::Cancelled() const
{
    return FRun && FRun->Cancelled();
}

// Sets the flag and the timer together; SetTimerEnabled alone leaves the flag as it is.
void TMainForm::SetAutoBackup(bool on)
{
    FAutoBackup = on;
    SetTimerEnabled(on);
}

// Once FDestroyed is set, even an enable request stops the timer.
void TMainForm::SetTimerEnabled(bool enabled)
{
    if (enabled && !FDestroyed)
        FTimerBackup->start();
    else
        FTimerBackup->stop();
}
