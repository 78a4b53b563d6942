#pragma once

#include <QString>

class QLabel;
class QStatusBar;
class TClock;
class TCustomBackupFile;

// The main window's status bar: "AUTO"/"MANU" in the first panel, the next backup or a run's text in the second.
class TMainStatusBar
{
public:
    explicit TMainStatusBar(QStatusBar &bar);

    void ShowAutoBackup(bool on);
    // The next automatic backup of the current set, or nothing when it would not run by itself, followed by what
    // is wrong with the sets, if anything.
    void ShowNextBackup(const TCustomBackupFile &r, bool canAutoBackup, const TClock &clock,
                        const QString &health = QString());

    // The second panel, which a run writes its text into.
    QLabel &RunningText() const { return *FPanel1; }
    QString Panel(int index) const;

private:
    QLabel *FPanel0;
    QLabel *FPanel1;
};
