/*
 * Judges every backup set now and then and shows the result on the tray. Once Start has run, a
 * 30-second timer calls Refresh. Refresh judges the hooked record with SetHealth::JudgeAll, lets
 * Notify pick the sets that get a balloon, keeps the judgement in FSets, updates the tray tip and
 * icon, and then calls Changed. FTold remembers each set's last judged state, so a set is
 * announced only when it is new or its state differs. StateOf, Worst, Summary and MarkSetEntries
 * all read the last judgement.
 */
#include "ui/health/THealthMonitor.h"

#include "platform/EQuarvoError.h"
#include "platform/ProgramVersion.h"
#include "platform/TClock.h"
#include "ui/common/TProgramIcons.h"
#include "ui/main/TNotificationIcon.h"

#include <QAction>
#include <QTimer>

// The timer is a child of the monitor and does not run until Start.
THealthMonitor::THealthMonitor(THooks hooks, QObject *parent)
    : QObject(parent)
    , FHooks(std::move(hooks))
    , FTimer(new QTimer(this))
{
    FTimer->setObjectName(QStringLiteral("TimerHealth"));
    FTimer->setInterval(RefreshIntervalMs);
    connect(FTimer, &QTimer::timeout, this, [this] { Refresh(); });
}

void THealthMonitor::Start()
{
    FTimer->start();
}

void THealthMonitor::Refresh(const QString &justRan)
{
    // While a run works, the whole judgement is skipped: FSets, FTold and the tray stay as they
    // are.
    if (FHooks.Running && FHooks.Running())
        return;
    // Without a record the list stays empty. Notify then forgets every told state, and the tray
    // shows no sets.
    const TCustomBackupFile *record = FHooks.Record ? FHooks.Record() : nullptr;
    std::vector<TSetHealth> sets;
    if (record != nullptr) {
        try {
            // A missing AutoBackup hook counts as automatic backups switched on. Clock is
            // dereferenced unchecked, so it must be set whenever a record exists.
            sets = SetHealth::JudgeAll(*record, !FHooks.AutoBackup || FHooks.AutoBackup(), *FHooks.Clock);
        } catch (const EQuarvoError &) {
            // A settings file that cannot be read now: the next judgement tries again.
            return;
        }
    }
    // Notify compares against FTold before FSets is replaced.
    Notify(sets, justRan);
    FSets = std::move(sets);
    ShowInTray();
    if (FHooks.Changed)
        FHooks.Changed();
}

void THealthMonitor::Notify(const std::vector<TSetHealth> &sets, const QString &justRan)
{
    QStringList failed, overdue;
    std::map<QString, TSetState> told;
    for (const TSetHealth &set : sets) {
        told[set.Name] = set.State;
        const auto before = FTold.find(set.Name);
        // Example: a set that was Failed and is still Failed is skipped, while one that was Ok and
        // is now Overdue is listed. The set named by justRan is skipped too, but its new state
        // still goes into told, so the next tick does not announce it either.
        if ((before != FTold.end() && before->second == set.State) || set.Name == justRan)
            continue;
        if (set.State == TSetState::Failed)
            failed.append(set.Name);
        else if (set.State == TSetState::Overdue)
            overdue.append(set.Name);
    }
    // Sets that no longer exist drop out of FTold, so a set that comes back is announced again.
    FTold = std::move(told);
    if (FHooks.Tray == nullptr || (failed.isEmpty() && overdue.isEmpty()))
        return;

    const auto names = [](const QStringList &list) -> QString {
        // One name reads "Satz: a"; more read "Sätze: a, b".
        const QString label = list.size() == 1 ? QStringLiteral("Satz: ") : QStringLiteral("Sätze: ");
        return label + list.join(QStringLiteral(", "));
    };
    // Failures win: a judgement shows at most one balloon, and overdue sets are not mentioned
    // while any set failed. With exactly one failed set, its last result text follows after a
    // '\r'.
    if (!failed.isEmpty()) {
        const QString first = failed.first();
        QString text = names(failed);
        if (failed.size() == 1) {
            for (const TSetHealth &set : sets) {
                if (set.Name == first && !set.Facts.LastResultText.isEmpty())
                    text += u'\r' + set.Facts.LastResultText;
            }
        }
        // A click shows the first failed set; its name is captured by value.
        FHooks.Tray->ShowTrayBalloon(3, 10000, QStringLiteral("Backup fehlgeschlagen"), text, [this, first] {
            if (FHooks.ShowSet)
                FHooks.ShowSet(first);
        });
        return;
    }
    const QString first = overdue.first();
    // When automatic backups are off, the overdue balloon offers to switch them on instead of
    // showing a set.
    if (FHooks.AutoBackup && !FHooks.AutoBackup()) {
        FHooks.Tray->ShowTrayBalloon(2, 10000, QStringLiteral("Backup fällig, Auto-Backup ist ausgeschaltet"),
                                     names(overdue) + QStringLiteral("\rAuto-Backup wieder einschalten: hier klicken"),
                                     [this] {
                                         if (FHooks.SwitchAutoBackupOn)
                                             FHooks.SwitchAutoBackupOn();
                                     });
        return;
    }
    FHooks.Tray->ShowTrayBalloon(2, 10000, QStringLiteral("Backup überfällig"), names(overdue), [this, first] {
        if (FHooks.ShowSet)
            FHooks.ShowSet(first);
    });
}

std::optional<TSetState> THealthMonitor::StateOf(const QString &set) const
{
    for (const TSetHealth &health : FSets) {
        if (health.Name == set)
            return health.State;
    }
    return std::nullopt;
}

QString THealthMonitor::TrayTip() const
{
    const QString summary = Summary();
    // The tip is the product name, with the summary on a second line when there is one.
    return summary.isEmpty() ? ProgramVersion::ProductName() : ProgramVersion::ProductName() + u'\n' + summary;
}

QIcon THealthMonitor::TrayIcon() const
{
    return TProgramIcons::ApplicationIcon(Worst());
}

void THealthMonitor::ShowInTray() const
{
    if (FHooks.Tray != nullptr)
        FHooks.Tray->SetTrayTip(TrayTip(), TrayIcon());
}

// Each entry's data holds a set name. Only a state with severity above zero gets an icon and a
// status tip; otherwise both are cleared, so an entry that recovers loses its mark, and an unknown
// set gets none.
void THealthMonitor::MarkSetEntries(const QList<QAction *> &entries) const
{
    for (QAction *entry : entries) {
        const std::optional<TSetState> state = StateOf(entry->data().toString());
        const bool mark = state && SetHealth::Severity(*state) > 0;
        entry->setIcon(mark ? TProgramIcons::HealthIcon(*state) : QIcon());
        entry->setStatusTip(mark ? SetHealth::Text(*state) : QString());
        entry->setIconVisibleInMenu(mark);
    }
}
