/*
 * Binds the main window's set controls and option entries to the current TCustomBackupFile.
 * LoadSet copies a record into the widgets, each handler writes one widget's value back and asks
 * the form to update, and UpdateControls derives enabled states and hint texts from the record and
 * the widgets. Connect must run once, after the controls and actions exist; every handler runs
 * inside FHooks.Guard. The record is fetched from FHooks.Record on every use, and BackupFile
 * throws EQuarvoError without one. Because check boxes listen to toggled, setting them while
 * loading runs their handlers too; FLoading only stops the source list's handler.
 */
#include "ui/main/TMainSetEditor.h"

#include "platform/EQuarvoError.h"
#include "platform/TDriveTypes.h"
#include "platform/TUserPrompts.h"
#include "settings/TCustomBackupFile.h"
#include "ui/common/TListViewExt.h"
#include "ui/common/TListViewStrings.h"
#include "ui/common/TUiDialogs.h"
#include "ui/main/TMainActions.h"
#include "ui/main/TMainControls.h"
#include "ui/main/TMainServices.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

QString CloudTarget(const TCustomBackupFile &r)
{
    // An empty remote shows a hint naming the menu path instead, so the text is never blank.
    return r.CloudRemote().isEmpty() ? QStringLiteral("noch kein Ziel gewählt (Einstellungen > Cloud-Einstellungen)")
                                     : r.CloudRemote();
}

QString FTPTarget(const TCustomBackupFile &r)
{
    if (r.FTPHost().isEmpty())
        return QStringLiteral("noch kein Server gewählt (Einstellungen > FTP-Einstellungen)");
    // A host "srv" with directory "daten" gives "srv/daten"; with no directory the host stands
    // alone.
    return r.FTPDirectory().isEmpty() ? r.FTPHost() : r.FTPHost() + u'/' + r.FTPDirectory();
}

} // namespace

// Members initialise in declaration order, and the later initialisers read the moved-in FHooks, so
// FHooks must be declared before FControls, FActions and FSourceList. The Controls, Actions and
// SourceList pointers must not be null and must outlive the editor.
TMainSetEditor::TMainSetEditor(THooks hooks, QObject *parent)
    : QObject(parent)
    , FHooks(std::move(hooks))
    , FControls(*FHooks.Controls)
    , FActions(*FHooks.Actions)
    , FSourceList(*FHooks.SourceList)
{}

void TMainSetEditor::On(QAction *action, void (TMainSetEditor::*handler)())
{
    // The member pointer is copied into the closure, so one connection serves any handler of this
    // class.
    connect(action, &QAction::triggered, this,
            [this, handler] { FHooks.Guard([this, handler] { (this->*handler)(); }); });
}

void TMainSetEditor::Connect()
{
    TMainActions &a = FActions;
    TMainControls &c = FControls;

    connect(c.ButtonDest, &QPushButton::clicked, this, [this] { FHooks.Guard([this] { ButtonDestClick(); }); });
    connect(c.EditDestDir, &QLineEdit::textChanged, this, [this] { FHooks.Guard([this] { EditDestDirChange(); }); });
    connect(c.SpinEdit1, &QSpinBox::valueChanged, this, [this] { FHooks.Guard([this] { SpinEdit1Change(); }); });
    // The boxes are connected through toggled, not clicked, so a change made with setChecked runs
    // the handler just like a user's click.
    const std::pair<QCheckBox *, void (TMainSetEditor::*)()> boxes[] = {
        {c.CheckBoxFTP, &TMainSetEditor::CheckBoxFTPClick},
        {c.CheckBoxCloud, &TMainSetEditor::CheckBoxCloudClick},
        {c.CheckBoxSubDirs, &TMainSetEditor::CheckBoxSubDirsClick},
        {c.CheckBoxBackupQuery, &TMainSetEditor::CheckBoxBackupQueryClick},
        {c.CheckBoxUseOldBackup, &TMainSetEditor::CheckBoxUseOldBackupClick},
        {c.CheckBoxSpan, &TMainSetEditor::CheckBoxSpanClick},
        {c.CheckBoxSpanErase, &TMainSetEditor::CheckBoxSpanEraseClick},
        {c.CheckBoxIncludeRecycler, &TMainSetEditor::CheckBoxIncludeRecyclerClick},
        {c.CheckBoxMovefiles, &TMainSetEditor::CheckBoxMovefilesClick},
    };
    for (const auto &[box, handler] : boxes) {
        // The init-capture copies the structured binding, which a lambda cannot capture directly
        // before C++20.
        connect(box, &QCheckBox::toggled, this, [this, h = handler] { FHooks.Guard([this, h] { (this->*h)(); }); });
    }
    connect(&FSourceList, &TListViewStrings::Changed, this, [this] { FHooks.Guard([this] { ListView1Change(); }); });

    On(a.ActionAutoBeenden, &TMainSetEditor::ActionAutoBeendenExecute);
    On(a.ActionAutoShutdown, &TMainSetEditor::ActionAutoShutdownExecute);
    On(a.ActionBackgroundBackup, &TMainSetEditor::ActionBackgroundBackupExecute);
    On(a.ActionBackupFilename, &TMainSetEditor::ActionBackupFilenameExecute);
    On(a.ActionTest, &TMainSetEditor::ActionTestExecute);
    On(a.TempVerzeichnis1, &TMainSetEditor::TempVerzeichnis1Click);
    On(a.Dateigre1, &TMainSetEditor::Dateigre1Click);
    On(a.automatischmitWindowsstarten1, &TMainSetEditor::automatischmitWindowsstarten1Click);
    connect(a.PriorityGroup, &QActionGroup::triggered, this,
            [this](QAction *action) { FHooks.Guard([this, action] { ActionPrioExecute(action); }); });
    const QList<QAction *> compression = a.CompressionGroup->actions();
    // The index i is the entry's position in the group and is passed on as the compression value
    // itself; LoadSet maps back with actions().at. The log levels below work the same way.
    for (int i = 0; i < compression.size(); ++i)
        connect(compression[i], &QAction::triggered, this,
                [this, i] { FHooks.Guard([this, i] { MenuCompressionClick(i); }); });
    const QList<QAction *> logLevels = a.LogGroup->actions();
    for (int i = 0; i < logLevels.size(); ++i)
        connect(logLevels[i], &QAction::triggered, this, [this, i] { FHooks.Guard([this, i] { MenuLogClick(i); }); });
}

TCustomBackupFile &TMainSetEditor::BackupFile()
{
    // Every handler except ListView1Change gets the record through here, so with no record they
    // end in an exception instead of writing.
    TCustomBackupFile *record = FHooks.Record();
    if (record == nullptr)
        throw EQuarvoError(QStringLiteral("Keine Einstellungsdatei geöffnet"));
    return *record;
}

void TMainSetEditor::SetChecked(QCheckBox *box, bool checked)
{
    // As a user's click would, a changed value runs the box's handler.
    box->setChecked(checked);
}

// ---------------------------------------------------------------------------------------------------------------
// Showing a set

void TMainSetEditor::LoadSet(TCustomBackupFile &r)
{
    TMainControls &c = FControls;
    TMainActions &a = FActions;
    // FLoading is reset by TDone's destructor, so it goes back to false even when an assignment
    // below throws.
    FLoading = true;
    struct TDone
    {
        bool &Flag;
        ~TDone() { Flag = false; }
    } done{FLoading};

    // Assign may signal Changed; ListView1Change sees FLoading and does not write the list back
    // into the record.
    FSourceList.Assign(r.SourceList());
    c.SpinEdit1->setValue(r.MaxCount());
    // setText emits textChanged when the text differs, so EditDestDirChange runs and also sets the
    // span boxes from the record.
    c.EditDestDir->setText(r.DestDir());
    SetChecked(c.CheckBoxSubDirs, r.SubDirs());
    // Setting a QAction's check emits toggled, not triggered, so the option handlers connected
    // through On do not run while a set loads.
    a.automatischmitWindowsstarten1->setChecked(r.Autostart());
    a.ActionAutoBeenden->setChecked(r.AutoExit());
    a.ActionAutoShutdown->setChecked(r.AutoShutdown());
    SetChecked(c.CheckBoxBackupQuery, r.BackupQuery());
    SetChecked(c.CheckBoxUseOldBackup, r.UseOldBackup());
    SetChecked(c.CheckBoxIncludeRecycler, r.IncludeRecycler());
    a.ActionTest->setChecked(r.Test());
    a.ActionBackgroundBackup->setChecked(r.BackgroundBackup());
    SetChecked(c.CheckBoxMovefiles, r.MoveFiles());
    SetChecked(c.CheckBoxSpan, r.Span());
    SetChecked(c.CheckBoxSpanErase, r.SpanErase());
    a.Dateigre1->setChecked(r.ShowFileSize());
    for (QAction *action : a.PriorityGroup->actions()) {
        // A priority with no matching entry leaves the previous check in place. An out-of-range
        // compression or log level does the same below.
        if (action->data().toInt() == r.Priority())
            action->setChecked(true);
    }
    const int compression = r.Compression();
    if (compression >= 0 && compression < a.CompressionGroup->actions().size())
        a.CompressionGroup->actions().at(compression)->setChecked(true);
    const int log = r.LogDetail();
    if (log >= 0 && log < a.LogGroup->actions().size())
        a.LogGroup->actions().at(log)->setChecked(true);
    const TMainServices &services = *FHooks.Services;
    // Without a SettingsLocation function, location 1 (all users) is assumed; 2 and 3 select the
    // user's entry, and 0, 1 and 4 select all users.
    const int location = services.SettingsLocation ? services.SettingsLocation() : 1;
    if (location == 2 || location == 3)
        a.angemeldeterBenutzer1->setChecked(true);
    else
        a.AlleBenutzer1->setChecked(true);
    c.SpinEdit1->setValue(r.MaxCount());
    SetChecked(c.CheckBoxSubDirs, r.SubDirs());
    // FTP is ticked only without cloud, so a record holding both flags ends with just cloud
    // ticked. Ticking cloud runs CheckBoxCloudClick, which clears FTP on the record and, if no
    // remote is set, triggers the cloud settings.
    SetChecked(c.CheckBoxFTP, r.UseFTP() && !r.UseCloud());
    SetChecked(c.CheckBoxCloud, r.UseCloud());
}

void TMainSetEditor::UpdateControls(TCustomBackupFile &r)
{
    TMainActions &a = FActions;
    TMainControls &c = FControls;
    a.ActionAutoBeenden->setEnabled(a.automatischmitWindowsstarten1->isChecked());

    // The edit entries need at least one selected row.
    const bool selected = !c.ListView1->selectedItems().isEmpty();
    for (QAction *action : {a.Aendern1, a.Bearbeiten1, a.Loeschen1})
        action->setEnabled(selected);

    c.CheckBoxSpanErase->setEnabled(c.CheckBoxSpan->isChecked());

    const TDriveTypes *drives = FHooks.Services->Drives;
    // Without a drive service the destination counts as a fixed drive.
    const TDriveType drive = drives != nullptr ? drives->DriveType(r.DestDir()) : TDriveType::Fixed;
    c.CheckBoxUseOldBackup->setEnabled(!c.CheckBoxSpan->isChecked() && drive != TDriveType::CDROM);
    const bool useOld = r.UseOldBackup();
    // For example, if the record has UseOldBackup on while span is ticked, the box is disabled,
    // keep becomes false and the record is switched off.
    const bool keep = useOld && c.CheckBoxUseOldBackup->isEnabled();
    if (keep != useOld)
        r.SetUseOldBackup(keep); // spanned backups and CD destinations never update an archive
    SetChecked(c.CheckBoxUseOldBackup, r.UseOldBackup());

    c.SpinEdit1->setEnabled(!c.CheckBoxSpan->isChecked());
    const bool ftp = c.CheckBoxFTP->isChecked() || c.CheckBoxCloud->isChecked();
    c.LabelDestDir->setEnabled(!ftp);
    // The destination field and its button also need the options group enabled.
    c.EditDestDir->setEnabled(!ftp && c.GroupBoxOptions->isEnabled());
    // The greyed field says where a server set's archives go instead, so the row never looks empty.
    const QString server = c.CheckBoxCloud->isChecked() ? QStringLiteral("Cloud: ") + CloudTarget(r)
                           : c.CheckBoxFTP->isChecked() ? QStringLiteral("FTP: ") + FTPTarget(r)
                                                        : QString();
    c.EditDestDir->setPlaceholderText(server);
    c.CheckBoxCloud->setToolTip(c.CheckBoxCloud->isChecked()
                                    ? QStringLiteral("Mit rclone in die Cloud sichern: ") + CloudTarget(r)
                                    : QStringLiteral("Mit rclone in die Cloud sichern"));
    c.ButtonDest->setEnabled(!ftp && c.GroupBoxOptions->isEnabled());
    // Spanning is offered only for removable destinations and never for a server set.
    c.CheckBoxSpan->setEnabled(!ftp && drive == TDriveType::Removable);

    c.ListView1->SetDragDropFiles(true);
    FSourceList.IncludeSubDirs = r.SubDirs();
    FSourceList.SetExclude(r.Exclude());
    FSourceList.SetShowSize(r.ShowFileSize());
    // The progress panel is collapsed to zero height on every update.
    c.PanelProgressBar->setFixedHeight(0);
}

// ---------------------------------------------------------------------------------------------------------------
// Handlers of the controls

void TMainSetEditor::ButtonDestClick()
{
    TCustomBackupFile &r = BackupFile();
    const auto folder = FHooks.Services->Dialogs->SelectDirectory(
        FHooks.Parent, QStringLiteral("Zielverzeichnis auswählen:"), r.DestDir());
    // A cancelled dialog returns no folder and the destination stays as it was.
    if (folder)
        r.SetDestDir(*folder);
    // If the text differs, setText runs EditDestDirChange, which writes the destination again and
    // reloads the span boxes.
    FControls.EditDestDir->setText(r.DestDir());
    FHooks.UpdateControls();
}

void TMainSetEditor::EditDestDirChange()
{
    TCustomBackupFile &r = BackupFile();
    r.SetDestDir(FControls.EditDestDir->text());
    // Span and SpanErase are read back after SetDestDir, so the boxes show whatever the record
    // holds for the new destination.
    SetChecked(FControls.CheckBoxSpan, r.Span());
    SetChecked(FControls.CheckBoxSpanErase, r.SpanErase());
    FHooks.UpdateControls();
}

void TMainSetEditor::CheckBoxFTPClick()
{
    const bool on = FControls.CheckBoxFTP->isChecked();
    BackupFile().SetUseFTP(on);
    // A set copies to one server only.
    if (on) {
        BackupFile().SetUseCloud(false);
        SetChecked(FControls.CheckBoxCloud, false);
    }
    FHooks.UpdateControls();
}

void TMainSetEditor::CheckBoxCloudClick()
{
    const bool on = FControls.CheckBoxCloud->isChecked();
    // FTP's state is saved before it is cleared, so it can be restored if no remote is chosen.
    const bool wasFTP = BackupFile().UseFTP();
    BackupFile().SetUseCloud(on);
    if (on) {
        BackupFile().SetUseFTP(false);
        SetChecked(FControls.CheckBoxFTP, false);
        // "Cloud" alone says nothing about where to: the first time, the settings ask for the remote, and without
        // one the set stays as it was.
        if (BackupFile().CloudRemote().isEmpty()) {
            // trigger runs the action's directly connected handlers before returning, so the
            // remote is checked again right after.
            FActions.ActionCloudProperties->trigger();
            if (BackupFile().CloudRemote().isEmpty()) {
                BackupFile().SetUseCloud(false);
                BackupFile().SetUseFTP(wasFTP);
                SetChecked(FControls.CheckBoxCloud, false);
                // For example, with FTP ticked, ticking cloud and closing the settings with no
                // remote leaves cloud off and FTP on again, in both the record and the boxes.
                SetChecked(FControls.CheckBoxFTP, wasFTP);
            }
        }
    }
    FHooks.UpdateControls();
}

void TMainSetEditor::SpinEdit1Change()
{
    BackupFile().SetMaxCount(FControls.SpinEdit1->value());
    FHooks.UpdateControls();
}

void TMainSetEditor::CheckBoxSubDirsClick()
{
    BackupFile().SetSubDirs(FControls.CheckBoxSubDirs->isChecked());
    FHooks.UpdateControls();
    // Sizes depend on whether subfolders are counted, so shown sizes are computed again.
    if (FSourceList.ShowSize())
        FSourceList.RefreshRows();
}

void TMainSetEditor::CheckBoxBackupQueryClick()
{
    BackupFile().SetBackupQuery(FControls.CheckBoxBackupQuery->isChecked());
    FHooks.UpdateControls();
}

void TMainSetEditor::CheckBoxUseOldBackupClick()
{
    if (BackupFile().UseOldBackup() != FControls.CheckBoxUseOldBackup->isChecked())
        BackupFile().SetUseOldBackup(FControls.CheckBoxUseOldBackup->isChecked());
    FHooks.UpdateControls();
}

void TMainSetEditor::CheckBoxSpanClick()
{
    TCustomBackupFile &r = BackupFile();
    r.SetSpan(FControls.CheckBoxSpan->isChecked());
    // A refused spanned backup shows unticked again.
    SetChecked(FControls.CheckBoxSpan, r.Span());
    FHooks.UpdateControls();
}

void TMainSetEditor::CheckBoxSpanEraseClick()
{
    BackupFile().SetSpanErase(FControls.CheckBoxSpanErase->isChecked());
    FHooks.UpdateControls();
}

void TMainSetEditor::CheckBoxIncludeRecyclerClick()
{
    BackupFile().SetIncludeRecycler(FControls.CheckBoxIncludeRecycler->isChecked());
    FHooks.UpdateControls();
}

void TMainSetEditor::CheckBoxMovefilesClick()
{
    TCustomBackupFile &r = BackupFile();
    const bool checked = FControls.CheckBoxMovefiles->isChecked();
    // This return also stops a second question. When the answer is no, SetChecked below unticks
    // the box, toggled fires again, and the box and record already agree.
    if (checked == r.MoveFiles())
        return;
    if (checked) {
        const TPromptResult answer = FHooks.Services->Prompts->Show(
            {TPromptKind::Confirmation,
             QStringLiteral("Sollen sämtliche Dateien nach erfolgreicher Sicherung gelöscht werden?"),
             pbYes | pbNo | pbHelp, 213, pbNo, pbNo});
        r.SetMoveFiles(answer == pbYes);
    } else {
        r.SetMoveFiles(false);
    }
    SetChecked(FControls.CheckBoxMovefiles, r.MoveFiles());
    FHooks.UpdateControls();
}

void TMainSetEditor::ListView1Change()
{
    TCustomBackupFile *record = FHooks.Record();
    // Unlike the other handlers, this one returns quietly without a record, and it ignores list
    // changes made by LoadSet.
    if (record == nullptr || FLoading)
        return;
    record->SetSourceList(FSourceList.Strings());
    FHooks.UpdateControls();
}

// ---------------------------------------------------------------------------------------------------------------
// Handlers of the option entries

void TMainSetEditor::MenuCompressionClick(int compression)
{
    FActions.CompressionGroup->actions().at(compression)->setChecked(true);
    BackupFile().SetCompression(compression);
}

void TMainSetEditor::MenuLogClick(int level)
{
    FActions.LogGroup->actions().at(level)->setChecked(true);
    BackupFile().SetLogDetail(level);
}

void TMainSetEditor::TempVerzeichnis1Click()
{
    TCustomBackupFile &r = BackupFile();
    const auto folder = FHooks.Services->Dialogs->SelectDirectory(
        FHooks.Parent, QStringLiteral("temporäres Verzeichnis auswählen:"), r.TempDir());
    if (folder)
        r.SetTempDir(*folder);
}

void TMainSetEditor::Dateigre1Click()
{
    // The entry's check has already toggled with the click.
    const bool on = FActions.Dateigre1->isChecked();
    if (on) {
        FHooks.Services->Prompts->Warning(QStringLiteral(
            "Die Ermittlung der Dateigröße kann bei bestimmten Rechnerkonfigurationen dazu führen, dass die \r"
            "Anwendung beim Herunterfahren über den Taskmanager beendet werden muss.\r"
            "Sollten Sie also beim Herunterfahren des Rechners Probleme haben, deaktivieren Sie diese Option "
            "wieder."));
    }
    BackupFile().SetShowFileSize(on);
    FHooks.UpdateControls();
    // The record is read back, and rows are refreshed only while sizes are shown.
    if (BackupFile().ShowFileSize())
        FSourceList.RefreshRows();
}

void TMainSetEditor::automatischmitWindowsstarten1Click()
{
    TMainActions &a = FActions;
    const bool on = a.automatischmitWindowsstarten1->isChecked();
    BackupFile().SetAutostart(on);
    // Only the entry is unticked: setChecked does not emit triggered, so ActionAutoBeendenExecute
    // does not run and the record's AutoExit is not written here.
    if (!on)
        a.ActionAutoBeenden->setChecked(false);
    FHooks.UpdateControls();
}

void TMainSetEditor::ActionAutoBeendenExecute()
{
    BackupFile().SetAutoExit(FActions.ActionAutoBeenden->isChecked());
    FHooks.UpdateControls();
}

void TMainSetEditor::ActionAutoShutdownExecute()
{
    BackupFile().SetAutoShutdown(FActions.ActionAutoShutdown->isChecked());
    FHooks.UpdateControls();
}

void TMainSetEditor::ActionBackgroundBackupExecute()
{
    BackupFile().SetBackgroundBackup(FActions.ActionBackgroundBackup->isChecked());
    FHooks.UpdateControls();
}

void TMainSetEditor::ActionBackupFilenameExecute()
{
    TCustomBackupFile &r = BackupFile();
    const QString answer = FHooks.Services->Dialogs->InputBox(FHooks.Parent, QStringLiteral("Backupdateiname"),
                                                              QStringLiteral("Name: "), r.BackupFilename());
    // The controls are updated even when the setter throws, and the exception is then passed on to
    // the caller.
    try {
        r.SetBackupFilename(answer);
    } catch (...) {
        FHooks.UpdateControls();
        throw;
    }
    FHooks.UpdateControls();
}

void TMainSetEditor::ActionTestExecute()
{
    BackupFile().SetTest(FActions.ActionTest->isChecked());
    FHooks.UpdateControls();
}

void TMainSetEditor::ActionPrioExecute(QAction *action)
{
    action->setChecked(true);
    // checkedAction is null only if no entry is checked after the line above; that case throws.
    QAction *checked = FActions.PriorityGroup->checkedAction();
    if (checked == nullptr)
        throw EQuarvoError(QStringLiteral("keine Priorität angegeben"));
    const int value = checked->data().toInt();
    // During a run the chosen priority goes only to the SetRunPriority hook, if one is set, and
    // the record keeps its stored priority; outside a run it is stored in the record.
    if (FHooks.Busy()) {
        if (FHooks.SetRunPriority)
            FHooks.SetRunPriority(value);
    } else {
        BackupFile().SetPriority(value);
    }
}
