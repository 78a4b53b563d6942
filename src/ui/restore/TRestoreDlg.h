#pragma once

#include "engine/restore/TRestorer.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TArchiveCache;
class TArchiveCatalogue;
class TCustomBackupFile;
class TRemoteSeries;
class TRestoreArchiveList;
class TRestoreContentsTree;
class TRestoreVersionList;
class TUserPrompts;

// The window "Wiederherstellen": the set's archives on the left, the chosen archive's folders and files on the
// right, a search across all archives that shows the versions of a file, the target, and the restore itself with its
// progress. The window stays usable while archives are fetched and files restored (the work lets it process its
// messages), and "Abbrechen" ends a restore early.
class TRestoreDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpTopic = 270;

    // set must stay the current set while the window is open; remote (may be null) and prompts are borrowed.
    TRestoreDlg(const TCustomBackupFile &set, TRemoteSeries *remote, TUserPrompts &prompts, QWidget *parent = nullptr);
    ~TRestoreDlg() override;

    // Reads the series and shows the newest archive.
    void Load();
    void ShowArchive(int row);
    void Search();
    // Shows the archive of the chosen version with that file checked.
    void PickVersion();
    void Restore();
    void CancelRestore() { FCancelRequested = true; }
    bool Restoring() const { return FRestoring; }
    const TRestoreResult &LastResult() const { return FLastResult; }

    // Tests answer these; without them message boxes and QFileDialog are used.
    TRestoreQuestions *Questions = nullptr;
    std::function<std::optional<QString>(QWidget *)> SelectFolder;
    std::function<void(int)> OnHelp;
    // The set's log file, which records each restore's summary; none without it.
    std::function<QString()> LogFile;

    // ActionRestore: opens the window for the current set, modal by exec (QDialog::exec without it).
    static void ExecuteForSet(QWidget *parent, const TCustomBackupFile &set, TRemoteSeries *remote,
                              TUserPrompts &prompts, const std::function<void(TRestoreDlg &)> &prepare = {},
                              const std::function<int(TRestoreDlg &)> &exec = {});

    TRestoreArchiveList *ListArchives;
    TRestoreContentsTree *TreeContents;
    TRestoreVersionList *ListVersions;
    QTabWidget *Tabs;
    QLineEdit *EditSearch;
    QPushButton *ButtonSearch;
    QRadioButton *RadioOriginal;
    QRadioButton *RadioFolder;
    QLineEdit *EditFolder;
    QPushButton *ButtonFolder;
    QLabel *LabelStatus;
    QProgressBar *ProgressBar;
    QPushButton *ButtonRestore;
    QPushButton *ButtonCancel;
    QPushButton *ButtonClose;
    QPushButton *ButtonHelp;

public Q_SLOTS:
    void reject() override;

private:
    void BuildControls();
    void UpdateButtons();
    void ChooseFolder();
    void SetBusy(bool busy);

    const TCustomBackupFile &FSet;
    TRemoteSeries *FRemote;
    TUserPrompts &FPrompts;
    std::unique_ptr<TArchiveCache> FCache;
    std::unique_ptr<TArchiveCatalogue> FCatalogue;
    int FShownRow = -1;
    bool FRestoring = false;
    bool FCancelRequested = false;
    TRestoreResult FLastResult;
};
