#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TCustomBackupFile;
class TUserPrompts;

// "Befehle": the command lines a set runs before and after a backup, whether a failing one before stops the
// backup, and how long each may take.
class TCommandsDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpTopic = 282;

    explicit TCommandsDlg(TUserPrompts &prompts, QWidget *parent = nullptr);

    void LoadFromSet(const TCustomBackupFile &set);
    void WriteToSet(TCustomBackupFile &set) const;
    // OK closes only when both command lines can be split into words; otherwise it says why.
    void OKBtnClick();

    // Shows a help topic; without it "&Hilfe" does nothing.
    std::function<void(int)> OnHelp;

    // ActionCommands: edits the set's commands; with OK they are stored. True when stored.
    static bool ExecuteForSet(QWidget *parent, TCustomBackupFile &record, TUserPrompts &prompts,
                              const std::function<int(TCommandsDlg &)> &exec = {});

    QLineEdit *EditPreCommand;
    QCheckBox *CheckBoxPreMustSucceed;
    QLineEdit *EditPostCommand;
    QSpinBox *SpinEditTimeout;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *HelpBtn;

private:
    TUserPrompts &FPrompts;
};
