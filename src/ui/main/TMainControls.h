#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TListViewExt;

// The main window's client area: the destination row, the options and the source list. Layout only; the
// window connects the controls and fills them.
class TMainControls final : public QWidget
{
    Q_OBJECT
public:
    explicit TMainControls(QWidget *parent = nullptr);

    QLabel *LabelDestDir;
    QLineEdit *EditDestDir;
    QPushButton *ButtonDest;
    QCheckBox *CheckBoxFTP;
    QCheckBox *CheckBoxCloud;

    QGroupBox *GroupBoxOptions;
    QLabel *Label3;
    QSpinBox *SpinEdit1;
    QCheckBox *CheckBoxSubDirs;
    QCheckBox *CheckBoxBackupQuery;
    QCheckBox *CheckBoxUseOldBackup;
    QCheckBox *CheckBoxSpan;
    QCheckBox *CheckBoxSpanErase;
    QCheckBox *CheckBoxIncludeRecycler;
    QCheckBox *CheckBoxMovefiles;

    TListViewExt *ListView1;
    QWidget *PanelProgressBar;
};
