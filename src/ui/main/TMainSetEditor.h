#pragma once

#include <QObject>
#include <functional>

class QAction;
class QCheckBox;
class QWidget;
class TCustomBackupFile;
class TListViewStrings;
class TMainControls;
struct TMainActions;
struct TMainServices;

// The main window's controls and option entries for the current set: shows a set in them and writes every
// change the user makes back to the record.
class TMainSetEditor final : public QObject
{
    Q_OBJECT
public:
    struct THooks
    {
        TMainControls *Controls = nullptr;
        TMainActions *Actions = nullptr;
        TListViewStrings *SourceList = nullptr;
        const TMainServices *Services = nullptr;
        // Parent of the folder and input dialogs.
        QWidget *Parent = nullptr;
        // The record in use, or null while none is bound; it is replaced when the settings move.
        std::function<TCustomBackupFile *()> Record;
        // The window's whole refresh, which ends every handler.
        std::function<void()> UpdateControls;
        // Runs a handler and shows its failure.
        std::function<void(const std::function<void()> &)> Guard;
        // A run is under way: a new priority then applies to the run's threads instead of the set.
        std::function<bool()> Busy;
        std::function<void(int priorityClass)> SetRunPriority;
    };

    explicit TMainSetEditor(THooks hooks, QObject *parent = nullptr);

    // Connects the controls and the option entries to the handlers below.
    void Connect();

    // Shows the set in the controls and the option entries.
    void LoadSet(TCustomBackupFile &r);
    // The enabled states and checks that follow from the set and from each other.
    void UpdateControls(TCustomBackupFile &r);

    // Handlers
    void ButtonDestClick();
    void EditDestDirChange();
    void CheckBoxFTPClick();
    void CheckBoxCloudClick();
    void SpinEdit1Change();
    void CheckBoxSubDirsClick();
    void CheckBoxBackupQueryClick();
    void CheckBoxUseOldBackupClick();
    void CheckBoxSpanClick();
    void CheckBoxSpanEraseClick();
    void CheckBoxIncludeRecyclerClick();
    void CheckBoxMovefilesClick();
    void ListView1Change();
    void MenuCompressionClick(int compression);
    void MenuLogClick(int level);
    void TempVerzeichnis1Click();
    void Dateigre1Click();
    void automatischmitWindowsstarten1Click();
    void ActionAutoBeendenExecute();
    void ActionAutoShutdownExecute();
    void ActionBackgroundBackupExecute();
    void ActionBackupFilenameExecute();
    void ActionTestExecute();
    void ActionPrioExecute(QAction *action);

private:
    TCustomBackupFile &BackupFile();
    void SetChecked(QCheckBox *box, bool checked);
    void On(QAction *action, void (TMainSetEditor::*handler)());

    THooks FHooks;
    TMainControls &FControls;
    TMainActions &FActions;
    TListViewStrings &FSourceList;
    bool FLoading = false;
};
