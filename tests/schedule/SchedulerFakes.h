/*
 * Test doubles for the scheduler: a clock and an engine whose values the test sets, prompts that
 * log each message and answer from a script, and a host that logs every call the scheduler makes
 * on the main window. The host owns the temporary directory, the settings file in it, the log and
 * the prompts. It shares the clock and engine with the test, so a run it performs advances the
 * same clock the scheduler reads. Tests compare the host's Log against expected entries in order.
 */
#pragma once

#include "platform/EQuarvoError.h"
#include "platform/TClock.h"
#include "platform/TUserPrompts.h"
#include "schedule/TArchiveEngineState.h"
#include "schedule/TSchedulerHost.h"
#include "settings/TBackupFile.h"

#include <QStringList>
#include <QTemporaryDir>
#include <deque>

class TFakeClock final : public TClock
{
public:
    TDateTime Value = 0;
    TDateTime Now() const override { return Value; }
};

class TFakeEngine final : public TArchiveEngineState
{
public:
    bool IsBusy = false;
    bool IsCancelled = false;
    bool Busy() const override { return IsBusy; }
    bool Cancelled() const override { return IsCancelled; }
};

// Writes every message box into the log and answers from a script, then with the safe answer.
class TRecordingPrompts final : public TUserPrompts
{
public:
    explicit TRecordingPrompts(QStringList &log)
        : FLog(log)
    {}
    std::deque<TPromptResult> Answers;

    TPromptResult Show(const TPrompt &prompt) override
    {
        // Indexed by the prompt kind's integer value, so this order must follow the kinds'
        // declaration order.
        static const char *const kinds[] = {"Information", "Bestätigen", "Warnung", "Fehler"};
        QString entry = QString::fromUtf8(kinds[static_cast<int>(prompt.Kind)]) + u": " + prompt.Text;
        if (prompt.HelpTopic != 0)
            entry += QStringLiteral(" [Hilfe %1]").arg(prompt.HelpTopic);
        FLog.append(entry);
        // Once the script is used up, every prompt gets its safe answer, so a case scripts only
        // the answers it needs.
        if (Answers.empty())
            return prompt.SafeAnswer;
        const TPromptResult answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

private:
    QStringList &FLog;
};

// The main window as the scheduler sees it, over a real settings file. A run stores the time as the set's last
// backup, as a finished run does, and takes three seconds.
class TRecordingHost final : public TSchedulerHost
{
public:
    // Log is declared before Prompts_, so it exists when the prompts bind to it. Dir likewise
    // precedes File, so its path is ready for SetFileName.
    TRecordingHost(TFakeClock &clock, TFakeEngine &engine)
        : Prompts_(Log)
        , FClock(clock)
        , FEngine(engine)
    {
        File.SetFileName(Dir.filePath(QStringLiteral("Backup.ini")));
    }

    QTemporaryDir Dir;
    TBackupFile File;
    QStringList Log;
    TRecordingPrompts Prompts_;
    // Defaults are automatic backups on and the window hidden. Tests change these public fields
    // before a pass.
    bool Auto = true;
    bool IsHidden = true;
    bool CancelRuns = false;
    bool FailShutdown = false;

    TCustomBackupFile &BackupFile() override { return File; }
    TUserPrompts &Prompts() override { return Prompts_; }
    bool AutoBackup() const override { return Auto; }
    void SetAutoBackup(bool on) override
    {
        Auto = on;
        Log.append(on ? QStringLiteral("Auto an") : QStringLiteral("Auto aus"));
    }
    void SetTimerEnabled(bool enabled) override
    {
        Log.append(enabled ? QStringLiteral("Timer an") : QStringLiteral("Timer aus"));
    }
    bool Hidden() const override { return IsHidden; }
    void SetHidden(bool hide) override
    {
        // Only changes are logged, so hiding an already hidden window leaves no entry.
        if (hide != IsHidden)
            Log.append(hide ? QStringLiteral("verbergen") : QStringLiteral("zeigen"));
        IsHidden = hide;
    }
    void SelectSet(const QString &name) override
    {
        // Reselecting the current set logs nothing, so only real changes of selection appear in
        // expected logs.
        if (name != File.CurrentSet())
            Log.append(u"wählen " + name);
        File.SelectSet(name);
    }
    void SetStatusAutoShutdown(bool checked) override
    {
        Log.append(checked ? QStringLiteral("Statusfenster Shutdown an")
                           : QStringLiteral("Statusfenster Shutdown aus"));
    }
    void RunBackup(bool automatic) override
    {
        Log.append((automatic ? u"automatisch " : u"von Hand ") + File.CurrentSet());
        // Each run takes three seconds of the fake clock before anything is recorded.
        FClock.Value += 3.0 / DateTime::SecondsPerDay;
        FEngine.IsCancelled = CancelRuns;
        // A cancelled run leaves the last backup untouched. A finished one stores the advanced
        // time rounded to the whole second, so a run started at 12:00:00 records 12:00:03.
        if (!CancelRuns)
            File.SetLastBackup(std::round(FClock.Value * DateTime::SecondsPerDay) / DateTime::SecondsPerDay);
    }
    void UpdateControls() override { Log.append(QStringLiteral("anzeigen")); }
    void ShutdownWindows() override
    {
        Log.append(QStringLiteral("Shutdown"));
        if (FailShutdown)
            throw EQuarvoError(QStringLiteral("Shutdown nicht möglich"));
    }
    void CloseMainWindow() override { Log.append(QStringLiteral("schließen")); }

private:
    TFakeClock &FClock;
    TFakeEngine &FEngine;
};
