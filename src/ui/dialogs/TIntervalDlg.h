#pragma once

#include "settings/TInterval.h"

#include <QDialog>
#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TClock;
class TCustomBackupFile;
class TSpinEdit;
class TUserPrompts;

// Edits one schedule: the kind, the controls of that kind, and a preview of the next two times.
// OK closes only when the entry passes ValidateInterval.
class TIntervalDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpTopic = 252;

    // Prompts and clock are borrowed and must outlive the dialog.
    TIntervalDlg(TUserPrompts &prompts, const TClock &clock, QWidget *parent = nullptr);
    ~TIntervalDlg() override;

    // Sets the kind and only that kind's controls; throws EQuarvoError "Ungültiger Intervalltyp" for itNone
    // and unknown kinds.
    void LoadInterval(const TInterval &interval);
    // Writes the chosen kind and its fields; the other fields of Interval stay. Throws EQuarvoError.
    void ReadInterval(TInterval &interval) const;
    // Enables the chosen kind's group and, while the dialog is the active window, fills the preview.
    void UpdatePreview();
    void SomethingChanged();
    void OKBtnClick();

    int ItemIndex() const;
    void SetItemIndex(int index);

    // Shows a help topic; without it "&Hilfe" does nothing.
    std::function<void(int)> OnHelp;

    // What opening the dialog for the current set needs from the main window.
    struct TSetIntervalHooks
    {
        std::function<void(bool)> SetTimerEnabled;
        std::function<bool()> AutoBackup;
        std::function<void()> UpdateControls;
        // Shows the dialog modally; QDialog::exec without it.
        std::function<int(TIntervalDlg &)> Exec;
    };
    // ActionSetInterval: the timer is off while the dialog is open; with OK the set's Interval takes the
    // entry, keeping the fields of the other kinds. True when stored.
    static bool ExecuteForSet(QWidget *parent, TCustomBackupFile &record, TUserPrompts &prompts, const TClock &clock,
                              const TSetIntervalHooks &hooks);

    // Controls, named as on the form; weekday arrays run Monday first, Sunday last.
    QGroupBox *RadioGroupIntervalType;
    std::array<QRadioButton *, 4> IntervalTypeItems;
    QGroupBox *GroupBox1;
    QLabel *LabelNextBackup1;
    QLabel *LabelNextBackup2;

    QGroupBox *GroupBoxHourly;
    TSpinEdit *SpinEditHIntHour;
    TSpinEdit *SpinEditHIntMinute;
    std::array<QCheckBox *, 7> CheckBoxH;
    TSpinEdit *SpinEditHStartHour;
    TSpinEdit *SpinEditHStartMinute;
    TSpinEdit *SpinEditHEndHour;
    TSpinEdit *SpinEditHEndMinute;

    QGroupBox *GroupBoxDaily;
    std::array<QCheckBox *, 7> CheckBoxD;
    TSpinEdit *SpinEditDHour;
    TSpinEdit *SpinEditDMinute;

    QGroupBox *GroupBoxWeekly;
    TSpinEdit *SpinEditWeekly;
    std::array<QRadioButton *, 7> RadioButtonW;
    TSpinEdit *SpinEditWHour;
    TSpinEdit *SpinEditWMinute;

    QGroupBox *GroupBoxMonthly;
    TSpinEdit *SpinEditMonthly;
    std::array<QRadioButton *, 7> RadioButtonM;
    std::array<QCheckBox *, 12> CheckBoxM;
    TSpinEdit *SpinEditMHour;
    TSpinEdit *SpinEditMMinute;

    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *Button1;

protected:
    void changeEvent(QEvent *event) override;

private:
    void FormActivate();

    TUserPrompts &FPrompts;
    const TClock &FClock;
    QButtonGroup *FTypeGroup;
    QButtonGroup *FWeeklyGroup;
    QButtonGroup *FMonthlyGroup;
};
