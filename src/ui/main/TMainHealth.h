#pragma once

#include <QObject>
#include <QPointer>

class TMainForm;
class THealthMonitor;
class THealthOverview;

// The main window's side of the sets' health: the monitor that judges them and tells the tray, the marks in the
// "Backup-Satz" menu, the status bar's text and the overview window.
class TMainHealth final : public QObject
{
    Q_OBJECT
public:
    explicit TMainHealth(TMainForm &form);

    THealthMonitor &Monitor() const { return *FMonitor; }
    // The overview once it has been opened, else none.
    THealthOverview *Overview() const;

    // "&Übersicht...": opens the overview, or brings it to the front.
    void ActionHealthOverviewExecute();
    // Makes the set current and shows the window with it.
    void ShowSet(const QString &set);
    // Makes the set current and runs it as "Backup ausführen" does.
    void RunSet(const QString &set);

private:
    // After every judgement.
    void Changed();
    void SelectSet(const QString &set);

    TMainForm &FForm;
    THealthMonitor *FMonitor;
    QPointer<THealthOverview> FOverview;
};
