#pragma once

#include "settings/TInterval.h"
#include "ui/wizard/TWizardForm.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TClock;
class TCustomBackupFile;
class TDriveTypes;
class TEncryptionChoice;
class TFTPClient;
class TRemoteCopyRclone;
class TFTPStatusDlg;
class TFTPStatusView;
class TFramePassword;
class TListViewExt;
class TListViewStrings;
class TMountTable;
class TSourceListEditor;
class TSpinEdit;
class TUiDialogs;
class TUserPrompts;

// What the backup wizard borrows from the program; everything must outlive the wizard.
struct TWizardServices
{
    TUserPrompts *Prompts = nullptr;
    TUiDialogs *Dialogs = nullptr;
    const TClock *Clock = nullptr;
    const TDriveTypes *Drives = nullptr;
    // Tells which paths are the roots of drives; without it no path counts as one.
    const TMountTable *Mounts = nullptr;
    // The program's FTP status window for the connection test; the wizard makes its own without it.
    TFTPStatusView *FTPStatus = nullptr;
    std::function<void(int)> Help;
    // Shows a child dialog (FTP settings, interval) modally; exec() without it.
    std::function<int(QDialog &)> Exec;
    // Mirror the main window's actions "&Datei hinzufügen..." and "&Passwort ändern...".
    bool AddFileAllowed = true;
    bool PasswordAllowed = true;
};

// The backup wizard "Backupassistent": leads through destination (folder or FTP), sources, number of archives,
// interval and password to a summary, editing copies of the current set's values; only "&Fertigstellen" writes
// them back.
class TWizardForm1 : public TWizardForm
{
    Q_OBJECT
public:
    enum TPage { PageFirst, PageDestDir, PageSrcFiles, PageBackupFile, PageIntervall, PagePassword, PageSummary };

    explicit TWizardForm1(const TWizardServices &services, QWidget *parent = nullptr);
    ~TWizardForm1() override;

    // Fills the wizard from the set; the destination first, so the set's own values win over its automatic ones.
    void LoadFromSet(const TCustomBackupFile &set);
    // Writes everything back in a fixed order. Throws EQuarvoError when the passwords differ (nothing written).
    void WriteToSet(TCustomBackupFile &set) const;

    void UpdateState() override;
    bool IsValidDestination(const QString &path) const;
    void AddSource(const QString &path);
    QStringList Summary() const;

    const TInterval &Interval() const { return FInterval; }
    void SetInterval(const TInterval &interval) { FInterval = interval; }
    QString FTPDirectory() const { return FFTPDirectory; }
    TFTPClient &IdFTPWizard() { return *FIdFTPWizard; }
    TListViewStrings &SourceList() { return *FSourceList; }

    void EditDestDirChange();
    void ButtonDestDirClick();
    void ButtonFTPPropClick();
    void ButtonCloudPropClick();
    void ButtonIntervalClick();
    void ButtonExcludeClick();
    QStringList Exclude() const { return FExclude; }

    struct THooks
    {
        std::function<void(bool)> SetTimerEnabled;
        std::function<bool()> AutoBackup;
        std::function<void()> UpdateControls;
        // Shows the wizard modally; exec() without it.
        std::function<int(TWizardForm1 &)> Exec;
    };
    // ActionWizard: the timer is off while the wizard is open; "&Fertigstellen" writes the set. True when written.
    static bool ExecuteForSet(QWidget *parent, TCustomBackupFile &set, const TWizardServices &services,
                              const THooks &hooks);

    // Controls, named as on the form.
    QCheckBox *CheckBoxFTP;
    QPushButton *ButtonFTPProp;
    QCheckBox *CheckBoxCloud;
    QPushButton *ButtonCloudProp;
    QLabel *LabelDestDir;
    QLineEdit *EditDestDir;
    QToolButton *ButtonDestDir;
    QCheckBox *CheckBoxBackupQuery;
    QCheckBox *CheckBoxSpan;
    TListViewExt *ListView1;
    QCheckBox *CheckBoxSubDirs;
    QPushButton *ButtonExclude;
    TSpinEdit *SpinEditMaxNo;
    QCheckBox *CheckBoxUseOldBackup;
    QPushButton *ButtonInterval;
    QPlainTextEdit *MemoInterval;
    TFramePassword *FramePassword;
    TEncryptionChoice *EncryptionChoice;
    QPlainTextEdit *MemoSummary;
    QAction *ActionChange;
    QAction *ActionEdit;
    QAction *ActionDelete;
    QAction *ActionAddSourceDir;
    QAction *ActionAddSourceFile;

    // Cancelling (the button, Esc, closing the window) asks first when the user has entered something.
    void reject() override;

protected:
    void PageChanged(int previous, int current) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs a change of the source list; a path it refuses is reported and the list stays as it was.
    void RefuseBadSource(const std::function<void()> &change);
    int ExecChild(QDialog &dialog);
    bool PasswordsMatch() const;
    // Everything the user can enter, to tell whether anything was.
    QStringList Entries() const;

    TWizardServices FServices;
    TInterval FInterval;
    std::unique_ptr<TFTPClient> FIdFTPWizard;
    std::unique_ptr<TFTPStatusDlg> FOwnStatus;
    QString FFTPDirectory;
    QStringList FExclude;
    std::unique_ptr<TRemoteCopyRclone> FRclone;
    QString FCloudRemote;
    QString FCloudConfig;
    TListViewStrings *FSourceList = nullptr;
    TSourceListEditor *FSourceEditor = nullptr;
    bool FUpdating = false;
    bool FReady = false; // pages are added before every control exists
    QStringList FLoadedEntries;
};
