/*
 * Runs the scheduler in a loop without a window until a stop signal arrives or a pass limit is
 * reached. Parse turns --interval and --passes into TWatchOptions. Run then blocks SIGTERM and
 * SIGINT with TStopSignals, builds a TWatchHost around the context, clock and stop signals, and
 * drives a TBackupTimer that holds a settings lock. Each pass is one TimerBackupTimer call, and
 * between passes the loop waits on the stop signals, so a signal ends the wait at once.
 */
#include "app/cli/TWatchCommand.h"

#include "app/cli/TCliContext.h"
#include "app/cli/TCliUsageError.h"
#include "app/cli/TConsole.h"
#include "app/cli/TStopSignals.h"
#include "app/cli/TWatchHost.h"
#include "platform/EQuarvoError.h"
#include "platform/TClock.h"
#include "platform/TSettingsLock.h"
#include "schedule/TBackupTimer.h"

#include <QFileInfo>

namespace {

struct TWatchOptions
{
    int IntervalSeconds = 5;
    // A pass count of 0 means there is no limit. The parser itself only accepts 1 or more.
    int Passes = 0; // 0: until stopped
};

// Reads the integer after the option at i and moves i onto it, so the caller's ++i skips it. For
// example, "--interval 10" yields 10.
int Number(const QStringList &arguments, qsizetype &i, int minimum)
{
    const QString option = arguments[i];
    bool ok = false;
    // When the option is the last argument, ok stays false and the usage error follows.
    const int value = i + 1 < arguments.size() ? arguments[i + 1].toInt(&ok) : 0;
    if (!ok || value < minimum)
        throw TCliUsageError(
            QStringLiteral("Nach %1 fehlt eine ganze Zahl ab %2.").arg(option, QString::number(minimum)));
    ++i;
    return value;
}

TWatchOptions Parse(const QStringList &arguments)
{
    TWatchOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--interval")
            options.IntervalSeconds = Number(arguments, i, 0);
        else if (arguments[i] == u"--passes")
            options.Passes = Number(arguments, i, 1);
        else
            throw TCliUsageError(QStringLiteral("Unbekanntes Argument \"%1\" für watch.").arg(arguments[i]));
    }
    return options;
}

} // namespace

QString TWatchCommand::Description() const
{
    return QStringLiteral("startet die fälligen Sätze nach ihrem Zeitplan, alle 5 Sekunden, ohne Fenster, bis\n"
                          "SIGTERM oder Strg+C (eine laufende Sicherung wird abgebrochen); Sätze, die vor dem\n"
                          "Backup nachfragen, werden übersprungen; --passes beendet nach so vielen Durchläufen");
}

int TWatchCommand::Run(TCliContext &context, const QStringList &arguments)
{
    // The arguments are parsed before the signals are blocked, so a usage error leaves the signal
    // mask untouched.
    const TWatchOptions options = Parse(arguments);
    // Before the first run starts its worker threads, so that they inherit the block.
    TStopSignals stop;
    if (!QFileInfo(context.SettingsFile()).isFile())
        throw EQuarvoError(QStringLiteral("Die Einstellungsdatei %1 gibt es nicht.").arg(context.SettingsFile()));
    context.Console().Out() << Qt::flush;

    const TSystemClock clock;
    TWatchHost host(context, clock, stop);
    TSettingsLock lock;
    // The host is passed twice, once as the scheduler host and once as the engine state.
    // TWatchHost implements both.
    TBackupTimer scheduler(host, host, clock);
    scheduler.SetLock(&lock);
    // A stop request is checked before every pass, including the first.
    for (int pass = 1; !stop.Requested(); ++pass) {
        scheduler.TimerBackupTimer();
        // After the first pass, with what was due at start done: from here on this program holds the settings'
        // lock (or has said that another one does) and only waits between passes.
        if (pass == 1)
            host.Notice(QStringLiteral("Zeitplanung ohne Fenster für %1, alle %2 Sekunden")
                            .arg(context.SettingsFile(), QString::number(options.IntervalSeconds)));
        // With --passes 3 the loop ends right after the third pass, without waiting.
        if (options.Passes > 0 && pass >= options.Passes)
            break;
        // Returns early with true when a signal arrives during the wait.
        if (stop.Wait(options.IntervalSeconds * 1000))
            break;
    }
    // A stop that arrived during the last pass is reported here as ended by a signal.
    host.Notice(stop.Requested() ? QStringLiteral("Zeitplanung beendet (Signal)")
                                 : QStringLiteral("Zeitplanung beendet"));
    return 0;
}
