#pragma once

#include "schedule/TSetHealth.h"

#include <QIcon>
#include <QObject>
#include <functional>
#include <map>
#include <optional>

class QAction;
class QTimer;
class TClock;
class TCustomBackupFile;
class TNotificationIcon;

// Watches the state of every set for the window: judges them now and then, shows the worst in the tray's tip and
// icon, and says once, in a balloon, when a set fails or becomes overdue (again only after its state changed).
class THealthMonitor final : public QObject
{
    Q_OBJECT
public:
    struct THooks
    {
        std::function<const TCustomBackupFile *()> Record; // none while no settings file is bound
        std::function<bool()> AutoBackup;
        std::function<bool()> Running; // a run owns the tray while it works
        const TClock *Clock = nullptr;
        TNotificationIcon *Tray = nullptr;
        // A click on a balloon: the window with that set, or automatic backups on again.
        std::function<void(const QString &set)> ShowSet;
        std::function<void()> SwitchAutoBackupOn;
        // After every judgement: status bar, menu marks and the overview follow.
        std::function<void()> Changed;
    };

    // Missed times matter by the hour; twice a minute is soon enough and costs nothing.
    static constexpr int RefreshIntervalMs = 30000;

    THealthMonitor(THooks hooks, QObject *parent = nullptr);

    void Start();
    // Judges every set again. The set that just ran has told the user itself, so it gets no balloon now.
    void Refresh(const QString &justRan = QString());

    const std::vector<TSetHealth> &Sets() const { return FSets; }
    std::optional<TSetState> StateOf(const QString &set) const;
    TSetState Worst() const { return SetHealth::Worst(FSets); }
    // "2 Sätze überfällig"; empty when all is well.
    QString Summary() const { return SetHealth::Summary(FSets); }
    QString TrayTip() const;
    QIcon TrayIcon() const;

    // Puts tip and icon of the last judgement on the tray icon (also after a run's own).
    void ShowInTray() const;
    // Gives the set entries of the "Backup-Satz" menu the sign of every set that is not ok.
    void MarkSetEntries(const QList<QAction *> &entries) const;

private:
    void Notify(const std::vector<TSetHealth> &sets, const QString &justRan);

    THooks FHooks;
    QTimer *FTimer;
    std::vector<TSetHealth> FSets;
    std::map<QString, TSetState> FTold;
};
