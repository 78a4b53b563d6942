/*
 * Runs the main window's commands that open dialogs, and owns what they share: the single FTP
 * client with its status window, the rclone copier, the combined remote copy handed to the backup
 * run, the restore series built on first use and the log viewer created on first use. The
 * constructor connects each action's triggered signal to its handler through TMainForm::Guard.
 * Dialogs are shown through Exec and file choices made through FFileDialogs, so tests can replace
 * both. The FTP settings, the cloud settings and the FTP download pause the backup timer while
 * they are open.
 */
#include "ui/main/TMainDialogActions.h"

#include "engine/TBackupLog.h"
#include "engine/restore/TRemoteSeriesFTP.h"
#include "engine/restore/TRemoteSeriesRclone.h"
#include "ui/restore/TRestoreDlg.h"

#include "engine/TBackupRun.h"
#include "engine/TRemoteCopyBySet.h"
#include "engine/TRemoteCopyFTP.h"
#include "engine/TRemoteCopyRclone.h"
#include "ftp/TFTPCertificatePin.h"
#include "ftp/TFTPClient.h"
#include "schedule/TSystem.h"
#include "settings/TCustomBackupFile.h"
#include "settings/TVersion1Import.h"
#include "settings/TVersion1ImportView.h"
#include "ui/cloud/TCloudDlg.h"
#include "ui/common/TFileDialogs.h"
#include "ui/common/TListViewStrings.h"
#include "ui/dialogs/TAboutBox.h"
#include "ui/dialogs/TCommandsDlg.h"
#include "ui/dialogs/TExcludeDlg.h"
#include "ui/dialogs/TFormProtokoll.h"
#include "ui/dialogs/THelpSystem.h"
#include "ui/dialogs/TIntervalDlg.h"
#include "ui/dialogs/TPasswordDlg.h"
#include "ui/ftp/TFTPDlgIndy.h"
#include "ui/ftp/TFTPDownloadDlg.h"
#include "ui/ftp/TFTPStatusDlg.h"
#include "ui/main/TMainActions.h"
#include "ui/main/TMainControls.h"
#include "ui/main/TMainForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace {

// The version-1 import as the main window runs it: through its source list and check boxes.
class TMainImportView final : public TVersion1ImportView
{
public:
    // Holds references only; the view lives on the stack of ActionImportRegistryExecute for the
    // length of one import.
    TMainImportView(TMainForm &form, TFileDialogs &dialogs)
        : FForm(form)
        , FDialogs(dialogs)
    {}

    QString AskRegistryFile() override
    {
        // Asks through the window's file dialogs, with no start directory and filtered by
        // TVersion1Import::FileFilter.
        return FDialogs.OpenFileName(&FForm, QString(), TVersion1Import::FileFilter());
    }
    void ClearSources() override
    {
        // Held events keep the emptied list out of the record until the first source arrives.
        TListViewStrings &list = FForm.SourceList();
        // The earlier KeepEvents value is restored rather than set to false, so a hold that a
        // caller already placed survives the clearing.
        const bool keep = list.KeepEvents;
        list.KeepEvents = true;
        list.Clear();
        list.KeepEvents = keep;
    }
    void AddSource(const QString &path) override { FForm.SourceList().Add(path); }
    void SetBackupQueryChecked(bool checked) override { FForm.Controls().CheckBoxBackupQuery->setChecked(checked); }
    void SetIncludeRecyclerChecked(bool checked) override
    {
        FForm.Controls().CheckBoxIncludeRecycler->setChecked(checked);
    }
    void RefreshAutostart() override
    {
        // The check mark is read back from the record after the import, so it shows whatever
        // Autostart the record now reports.
        FForm.Actions().automatischmitWindowsstarten1->setChecked(FForm.BackupFile().Autostart());
    }
    // The destination and the other imported values show in the window only when it reads the set again.
    void UpdateControls() override { FForm.LoadSet(); }

private:
    TMainForm &FForm;
    TFileDialogs &FDialogs;
};

} // namespace

TMainDialogActions::TMainDialogActions(TMainForm &form)
    : QObject(&form)
    , FForm(form)
    , FClient(std::make_unique<TFTPClient>())
{
    // The hook runs QCoreApplication::processEvents, so pending window events are handled whenever
    // the client calls it.
    FClient->ProcessMessages = [] { QCoreApplication::processEvents(); };
    FClient->CertificatePin().Prompts = &form.Prompts();
    FStatus = new TFTPStatusDlg(&form);
    // The FTP copier reports into the same status window that the FTP dialogs use.
    FRemote = std::make_unique<TRemoteCopyFTP>(*FClient, FStatus);
    FCloud = std::make_unique<TRemoteCopyRclone>();
    // Asked when the rclone configuration is encrypted. An empty config file name is shown as
    // "(Standard)", and a cancelled dialog hands back an empty string as the password.
    FCloud->AskConfigPassword = [this](const QString &configFile) {
        bool ok = false;
        const QString password =
            QInputDialog::getText(&FForm, QStringLiteral("rclone-Konfiguration"),
                                  QStringLiteral("Die rclone-Konfiguration %1 ist verschlüsselt. Passwort:")
                                      .arg(configFile.isEmpty() ? QStringLiteral("(Standard)") : configFile),
                                  QLineEdit::Password, QString(), &ok);
        return ok ? password : QString();
    };
    // Built after FRemote and FCloud because it takes pointers to both; AttachRun hands it to the
    // run.
    FRemoteBySet = std::make_unique<TRemoteCopyBySet>(FRemote.get(), FCloud.get());

    TMainActions &a = form.Actions();
    // Every connected handler runs inside FForm.Guard instead of directly from the signal, and
    // because this object is the context, Qt drops the connection when this object is destroyed.
    auto on = [this](QAction *action, void (TMainDialogActions::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { FForm.Guard([this, handler] { (this->*handler)(); }); });
    };
    on(a.ActionSetInterval, &TMainDialogActions::ActionSetIntervalExecute);
    on(a.ActionPassword, &TMainDialogActions::ActionPasswordExecute);
    on(a.ActionExclude, &TMainDialogActions::ActionExcludeExecute);
    on(a.ActionCommands, &TMainDialogActions::ActionCommandsExecute);
    on(a.ActionShowLog, &TMainDialogActions::ActionShowLogExecute);
    // The Hilfe menu's entry and the tray's entry open the same about box.
    on(a.Info1, &TMainDialogActions::Info1Click);
    on(a.Info2, &TMainDialogActions::Info1Click);
    on(a.ActionWWWInfo, &TMainDialogActions::ActionWWWInfoExecute);
    on(a.ActionImportRegistry, &TMainDialogActions::ActionImportRegistryExecute);
    on(a.ActionFTPProperties, &TMainDialogActions::ActionFTPPropertiesExecute);
    on(a.ActionCloudProperties, &TMainDialogActions::ActionCloudPropertiesExecute);
    on(a.ActionFTPDownload, &TMainDialogActions::ActionFTPDownloadExecute);
    on(a.ActionRestore, &TMainDialogActions::ActionRestoreExecute);
    on(a.ActionWizard, &TMainDialogActions::ActionWizardExecute);

    // The default file dialogs are owned here; SetFileDialogs may point FFileDialogs elsewhere,
    // while FOwnFileDialogs keeps the default alive.
    FOwnFileDialogs = std::make_unique<TQtFileDialogs>();
    FFileDialogs = FOwnFileDialogs.get();
    // The registry reader is pointed at the version-1 key before any import can run.
    FRegistry.SetKeyPath(TVersion1Import::KeyPath());
}

TMainDialogActions::~TMainDialogActions()
{
    // The status window outlives this object (both belong to the main window); it must forget the client first.
    if (FStatus)
        FStatus->AttachClient(nullptr);
}

void TMainDialogActions::AttachRun()
{
    // The run gets a pointer to FRemoteBySet, which this object owns; DetachRun clears it again.
    FForm.Run().SetRemoteCopy(FRemoteBySet.get());
}

void TMainDialogActions::DetachRun()
{
    // SettingsChanged may have attached the viewer to the run's log, so the viewer lets go before
    // the run drops the copier.
    if (FLogForm)
        FLogForm->AttachLog(nullptr);
    FForm.Run().SetRemoteCopy(nullptr);
}

void TMainDialogActions::SetFileDialogs(TFileDialogs &dialogs)
{
    // Later file choices use the new dialogs. A log viewer that already exists is switched over
    // here, and one created later gets them from LogForm.
    FFileDialogs = &dialogs;
    if (FLogForm)
        FLogForm->SetFileDialogs(dialogs);
}

void TMainDialogActions::ShowHelp(int topic)
{
    // Without a help service, help requests are ignored.
    if (FForm.Services().Help)
        FForm.Services().Help->ShowTopic(topic);
}

int TMainDialogActions::Exec(QDialog &dialog)
{
    // Returns the dialog's result code, from the hook when one is set and otherwise from the modal
    // exec.
    return ExecDialog ? ExecDialog(dialog) : dialog.exec();
}

TFormProtokoll &TMainDialogActions::LogForm()
{
    // Created on first use with the file dialogs current at that moment, and parented to the form,
    // which deletes it.
    if (!FLogForm)
        FLogForm = new TFormProtokoll(FForm.Prompts(), *FFileDialogs, &FForm);
    return *FLogForm;
}

void TMainDialogActions::ActionSetIntervalExecute()
{
    TIntervalDlg::TSetIntervalHooks hooks;
    hooks.SetTimerEnabled = [this](bool on) { FForm.SetTimerEnabled(on); };
    hooks.AutoBackup = [this] { return FForm.AutoBackup(); };
    hooks.UpdateControls = [this] { FForm.UpdateControls(); };
    // The help handler is set on each dialog instance just before it is shown through Exec.
    hooks.Exec = [this](TIntervalDlg &dialog) {
        dialog.OnHelp = [this](int topic) { ShowHelp(topic); };
        return Exec(dialog);
    };
    TIntervalDlg::ExecuteForSet(&FForm, FForm.BackupFile(), FForm.Prompts(), *FForm.Services().Clock, hooks);
}

void TMainDialogActions::ActionPasswordExecute()
{
    TPasswordDlg::ExecuteForSet(&FForm, FForm.BackupFile(), FForm.Prompts(),
                                [this](TPasswordDlg &dialog) { return Exec(dialog); });
}

void TMainDialogActions::ActionExcludeExecute()
{
    const bool stored =
        TExcludeDlg::ExecuteForSet(&FForm, FForm.BackupFile(), FForm.Prompts(), [this](TExcludeDlg &dialog) {
            dialog.OnHelp = [this](int topic) { ShowHelp(topic); };
            return Exec(dialog);
        });
    // The sizes shown leave out what the backup leaves out.
    if (stored)
        FForm.SourceList();
}

void TMainDialogActions::ActionCommandsExecute()
{
    TCommandsDlg::ExecuteForSet(&FForm, FForm.BackupFile(), FForm.Prompts(), [this](TCommandsDlg &dialog) {
        dialog.OnHelp = [this](int topic) { ShowHelp(topic); };
        return Exec(dialog);
    });
}

void TMainDialogActions::ActionShowLogExecute()
{
    TFormProtokoll &form = LogForm();
    // The viewer is reused between openings, so its actions are refreshed before each showing.
    form.UpdateActions();
    Exec(form);
}

void TMainDialogActions::Info1Click()
{
    // A new about box for each click, on the stack, showing the program file's version.
    TAboutBox box(TSystem::ProgramFileVersion(), &FForm);
    Exec(box);
}

void TMainDialogActions::ActionWWWInfoExecute()
{
    TAboutBox::OpenProductPage(FForm.Prompts(), OpenUrl);
}

void TMainDialogActions::ActionImportRegistryExecute()
{
    // The import reads through FRegistry, which the constructor pointed at the version-1 key, and
    // reports into the window through the view.
    TMainImportView view(FForm, *FFileDialogs);
    TVersion1Import(FForm.BackupFile(), FForm.Prompts(), view).Execute(FRegistry);
}

namespace {

// The backup timer rests while a window uses the program's one FTP client: a scheduled run would reconfigure it for
// its own set in the middle of the window's work.
class TTimerRest
{
public:
    // The constructor stops the timer. The destructor restarts it only if auto-backup is on at
    // that moment, so leaving the dialog gives the state the settings ask for, not the state from
    // before.
    explicit TTimerRest(TMainForm &form)
        : FForm(form)
    {
        FForm.SetTimerEnabled(false);
    }
    ~TTimerRest() { FForm.SetTimerEnabled(FForm.AutoBackup()); }
    // Copying is deleted, so no copy can turn the timer back on a second time.
    TTimerRest(const TTimerRest &) = delete;
    TTimerRest &operator=(const TTimerRest &) = delete;

private:
    TMainForm &FForm;
};

} // namespace

void TMainDialogActions::ActionFTPPropertiesExecute()
{
    // Held for the whole function, so the timer stays off through the dialog and restarts
    // afterwards, also when the dialog throws.
    const TTimerRest rest(FForm);
    TFTPDlgIndy::ExecuteForSet(
        &FForm, FForm.BackupFile(), *FClient, FForm.Prompts(), *FStatus,
        [this](TFTPDlgIndy &dialog) { return Exec(dialog); }, [this](int topic) { ShowHelp(topic); });
    // The refresh runs before the timer restarts, since the guard is destroyed at the closing
    // brace.
    FForm.UpdateControls();
}

void TMainDialogActions::ActionCloudPropertiesExecute()
{
    // The same pause as TTimerRest, written inline: TRestart's destructor sets the timer to match
    // AutoBackup when the function is left, including by an exception.
    FForm.SetTimerEnabled(false);
    struct TRestart
    {
        TMainForm &Form;
        ~TRestart() { Form.SetTimerEnabled(Form.AutoBackup()); }
    } restart{FForm};
    // The set is reloaded only when the dialog returns true; the control refresh below runs either
    // way.
    if (TCloudDlg::ExecuteForSet(
            &FForm, FForm.BackupFile(), *FCloud, [this](TCloudDlg &dialog) { return Exec(dialog); },
            [this](int topic) {
                // This callback checks the help service itself instead of calling ShowHelp, with
                // the same effect.
                if (FForm.Services().Help)
                    FForm.Services().Help->ShowTopic(topic);
            }))
        FForm.LoadSet();
    FForm.UpdateControls();
}

void TMainDialogActions::ActionFTPDownloadExecute()
{
    // The download uses the shared client too, so the timer pauses just as it does for the FTP
    // settings.
    const TTimerRest rest(FForm);
    TFTPDownloadDlg::ExecuteForSet(
        &FForm, FForm.BackupFile(), *FClient, FForm.Prompts(), *FStatus,
        [this](TFTPDownloadDlg &dialog) { dialog.OnHelp = [this](int topic) { ShowHelp(topic); }; },
        [this](TFTPDownloadDlg &dialog) { return Exec(dialog); });
}

void TMainDialogActions::ActionRestoreExecute()
{
    // The series objects are built once and reused; FSeriesBySet keeps the record that
    // BackupFile() returned at that first call.
    if (!FRemoteSeries) {
        FRemoteSeries = std::make_unique<TRemoteSeriesFTP>(*FClient);
        FCloudSeries = std::make_unique<TRemoteSeriesRclone>(*FCloud);
        FSeriesBySet = std::make_unique<TRemoteSeriesBySet>(*FRemoteSeries, *FCloudSeries, FForm.BackupFile());
    }
    // The name is captured now, so the log file offered in the dialog belongs to the set that was
    // current when it opened.
    const QString setName = FForm.BackupFile().CurrentSet();
    TRestoreDlg::ExecuteForSet(
        &FForm, FForm.BackupFile(), FSeriesBySet.get(), FForm.Prompts(),
        [this, setName](TRestoreDlg &dialog) {
            dialog.OnHelp = [this](int topic) { ShowHelp(topic); };
            // LogFile is provided only when the settings-folder service exists, and the folder is
            // read once, here, not when the dialog asks for the file.
            if (FForm.Services().SettingsFolder) {
                const QString folder = FForm.Services().SettingsFolder();
                dialog.LogFile = [folder, setName] { return TBackupLog::LogFileFor(folder, setName); };
            }
            // PrepareRestore runs last, after OnHelp and LogFile are set, so a test can replace
            // either one.
            if (PrepareRestore)
                PrepareRestore(dialog);
        },
        [this](TRestoreDlg &dialog) { return Exec(dialog); });
}

void TMainDialogActions::ActionWizardExecute()
{
    // Does nothing when the window has no wizard handler.
    if (FForm.OnWizard)
        FForm.OnWizard();
}

void TMainDialogActions::SettingsChanged()
{
    // Creates the log viewer if it does not exist yet, so the viewer follows the run's log from
    // the first settings change on.
    TFormProtokoll &form = LogForm();
    // Attaches only when the viewer points at a different log, so a repeated call leaves an
    // existing attachment as it is.
    if (form.AttachedLog() != &FForm.Run().Log())
        form.AttachLog(&FForm.Run().Log());
    // Without the service the viewer keeps the folder it had before.
    if (FForm.Services().SettingsFolder)
        form.SetLogFolder(FForm.Services().SettingsFolder());
}
