/*
 * Runs one scheduling pass. TimerBackupTimer checks the engine and the host's automatic mode, then
 * takes the settings lock through HoldsLock. StartDueSets walks every set name, asks IsDue and
 * hands each due set to StartSet, which selects it and runs it synchronously through the host. On
 * every path out of the pass, including errors, the set that was current before the pass is
 * selected again, and THiddenRestorer puts back the window's hidden state after each started set.
 * After the pass the host may shut the computer down or close the main window. The record is
 * fetched from the host on each use because the host can replace it.
 */
#include "schedule/TBackupTimer.h"

#include "platform/EQuarvoError.h"
#include "platform/TClock.h"
#include "platform/TSettingsLock.h"
#include "platform/TUserPrompts.h"
#include "schedule/NextBackupTime.h"
#include "schedule/TArchiveEngineState.h"
#include "schedule/TSchedulerHost.h"
#include "settings/TCustomBackupFile.h"

namespace {

// Help context for the notice shown when a refused question switches the program to manual
// backups.
constexpr int HelpManualBackup = 255;
// Fallback due time in IsDue: a time this many days after now is never reached, so a set whose
// next time cannot be computed is never due.
constexpr double SearchDays = 1000.0;

// Puts the window back the way it was before a set was started, also when the run fails.
class THiddenRestorer
{
public:
    // Captures the hidden state at construction. The destructor writes it back, so StartSet's
    // temporary unhiding for a foreground run is undone whether it returns or throws.
    explicit THiddenRestorer(TSchedulerHost &host)
        : FHost(host)
        , FHidden(host.Hidden())
    {}
    ~THiddenRestorer() { FHost.SetHidden(FHidden); }
    // Copying is forbidden so that the captured state is written back exactly once.
    THiddenRestorer(const THiddenRestorer &) = delete;
    THiddenRestorer &operator=(const THiddenRestorer &) = delete;

private:
    TSchedulerHost &FHost;
    bool FHidden;
};

} // namespace

TBackupTimer::TBackupTimer(TSchedulerHost &host, const TArchiveEngineState &engine, const TClock &clock)
    : FHost(host)
    , FEngine(engine)
    , FClock(clock)
{}

void TBackupTimer::TimerBackupTimer()
{
    // Pending window messages are handled first, so a change to AutoBackup or a newly started
    // archive operation is seen by the checks below.
    FHost.ProcessMessages();
    if (FEngine.Busy() || !FHost.AutoBackup())
        return;

    // StartSet selects each set it runs, so the current set is remembered here. restore selects it
    // again and refreshes the controls on every exit from the pass.
    const QString remembered = FHost.BackupFile().CurrentSet();
    const auto restore = [&] {
        if (!remembered.isEmpty())
            FHost.SelectSet(remembered);
        FHost.UpdateControls();
    };
    int started = 0;
    // Without the lock nothing is started and started stays 0.
    try {
        if (HoldsLock())
            started = StartDueSets();
    } catch (const EQuarvoError &error) {
        restore();
        FHost.Prompts().Error(error.Message());
        return;
    } catch (...) {
        restore();
        throw;
    }
    restore();

    // Shutdown follows only a pass that started at least one set, with AutoBackup still on and no
    // cancel in the last operation. A refused question turns AutoBackup off. For example, two
    // started sets and no cancel lead to a shutdown; zero started sets never do.
    if (FHost.BackupFile().AutoShutdown() && FHost.AutoBackup() && !FEngine.Cancelled() && started > 0) {
        try {
            FHost.ShutdownWindows();
        } catch (const EQuarvoError &error) {
            FHost.Prompts().Error(error.Message());
            return;
        }
    }

    // The exit request is consumed only once a pass gets this far. An early return above (busy
    // engine, automatic mode off, an error shown) leaves it set for a later pass.
    if (FExitRequested) {
        FHost.CloseMainWindow();
        FExitRequested = false;
    }
}

int TBackupTimer::StartDueSets()
{
    int started = 0;
    // The names are read once. StartSet changes the current set, but the loop walks this copy.
    const QStringList names = FHost.BackupFile().SetNameList();
    for (const QString &name : names) {
        if (!IsDue(name))
            continue;
        // The second computation is not guarded: if it fails now, the pass ends with its message.
        const TDateTime due = NextBackupTime(FHost.BackupFile(), name, FClock);
        // The clock is read again, and StartSet may still decline, so only sets that were actually
        // run are counted.
        if (FClock.Now() >= due && StartSet(name, due))
            ++started;
    }
    return started;
}

// A set is due when now has reached its next time. For example, with a daily 12:00 schedule and a
// last backup at 12:00, the next time at 12:00:03 the following day is 12:00 that day, so the set
// is due. It must also pass CanAutoBackup.
bool TBackupTimer::IsDue(const QString &name) const
{
    const TDateTime now = FClock.Now();
    TDateTime due = now + SearchDays;
    try {
        due = NextBackupTime(FHost.BackupFile(), name, now);
    } catch (const EQuarvoError &) {
        // No computable time: never due.
    }
    return now >= due && CanAutoBackup(FHost.BackupFile(), name);
}

bool TBackupTimer::HoldsLock()
{
    // Without a lock object every pass may start sets.
    if (FLock == nullptr)
        return true;
    const QString settingsFile = FHost.BackupFile().FileName();
    // Acquire is tried on every pass. The file name is read fresh each time because the record may
    // have been replaced.
    if (FLock->Acquire(settingsFile)) {
        // Reset so that a later loss of the lock is reported again.
        FLockNoticeShown = false;
        return true;
    }
    // The notice is shown only once for each stretch of refused passes.
    if (!FLockNoticeShown) {
        FLockNoticeShown = true;
        FHost.Notice(QStringLiteral("Die Sicherungen nach Zeitplan für \"%1\" führt bereits ein anderes Programm aus "
                                    "(Quarvo Backup oder quarvo-backup-cli watch). Solange es läuft, startet dieses "
                                    "Programm keine Sicherungen nach Zeitplan.")
                         .arg(settingsFile));
    }
    return false;
}

bool TBackupTimer::StartSet(const QString &name, TDateTime due)
{
    FHost.SelectSet(name);
    if (FHost.BackupFile().BackupQuery() && !FHost.CanAsk()) {
        // Nobody can answer, and refusing would switch every schedule off: the set waits for a manual run.
        const auto told = FSkippedQuestions.constFind(name);
        if (told == FSkippedQuestions.constEnd() || *told != due) {
            FSkippedQuestions.insert(name, due);
            FHost.Notice(QStringLiteral("Backupsatz \"%1\" übersprungen: er soll vor dem Backup nachfragen, und "
                                        "ohne Fenster kann niemand antworten.")
                             .arg(name));
        }
        return false;
    }
    // The timer is stopped so that no further pass starts while the set runs synchronously.
    FHost.SetTimerEnabled(false);
    const THiddenRestorer hidden(FHost);
    TCustomBackupFile &file = FHost.BackupFile();
    // A set that does not run in the background brings the window up even when the program was
    // hidden; the restorer hides it again afterwards.
    if (!file.BackgroundBackup())
        FHost.SetHidden(false);
    FHost.SetStatusAutoShutdown(file.AutoShutdown());

    if (file.BackupQuery()) {
        // Automatic mode is off while the question is open. A refusal leaves it off, so every
        // scheduled set then waits for manual runs.
        FHost.SetAutoBackup(false);
        const TPrompt question{TPromptKind::Confirmation,
                               QStringLiteral("Soll der Backupsatz \"%1\" gestartet werden?").arg(name),
                               pbOK | pbCancel, 0, pbCancel};
        // Any answer other than OK counts as a refusal.
        if (FHost.Prompts().Show(question) != pbOK) {
            FHost.Prompts().Show({TPromptKind::Information, QStringLiteral("Es wurde auf manuelles Backup umgestellt."),
                                  pbOK | pbHelp, HelpManualBackup, pbOK});
            return false;
        }
        FHost.SetAutoBackup(true);
    }
    // true marks the run as an automatic one.
    FHost.RunBackup(true);
    return true;
}
