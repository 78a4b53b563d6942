/*
 * Runs the user's commands before and after a backup as child processes, without a shell.
 * SplitCommand turns a command line into a program and arguments with shell-like quoting, but
 * rejects redirections, pipes and variables. Run starts the process in a process group of its own
 * and reads its merged output in slices while the windows keep running; it ends the whole group on
 * a cancel or time-out. Before and After pass the set, the log and, afterwards, the outcome and
 * archive through the environment, then log the output. A failed Before may report a cancel, throw
 * or warn, while After only logs a warning and never throws.
 */
#include "engine/TRunCommands.h"

#include "engine/TBackupLog.h"
#include "platform/EQuarvoError.h"
#include "platform/ProcessPriority.h"
#include "settings/TCustomBackupFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Inserted into log lines and error texts, as in "Befehl vor dem Backup".
const QString BeforeText = QStringLiteral("vor dem Backup");
const QString AfterText = QStringLiteral("nach dem Backup");

// How long a command ended on a time-out or a cancel is given to go after SIGTERM before SIGKILL.
constexpr int GraceMs = 5000;
// How often the wait lets the windows and the cancel action run.
constexpr int SliceMs = 50;

void EndGroup(QProcess &process)
{
    // A pid of 0 or less means there is no running process to signal.
    const qint64 pid = process.processId();
    if (pid <= 0)
        return;
    // The command leads a group of its own, so whatever it started ends with it.
    ::kill(-pid_t(pid), SIGTERM);
    // Up to 5 s after SIGTERM, then SIGKILL and up to 5 s more, so ending a command takes at most
    // about 10 s.
    if (!process.waitForFinished(GraceMs)) {
        ::kill(-pid_t(pid), SIGKILL);
        process.waitForFinished(GraceMs);
    }
}

} // namespace

QStringList TRunCommands::SplitCommand(const QString &commandLine)
{
    QStringList words;
    QString word;
    bool inWord = false;
    const qsizetype n = commandLine.size();
    const auto openQuote = [&] {
        return EQuarvoError(
            QStringLiteral("Im Befehl \"%1\" fehlt ein schließendes Anführungszeichen.").arg(commandLine));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = commandLine.at(i);
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            // inWord rather than a non-empty word decides, so '' still gives an empty argument.
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
            continue;
        }
        if (c == u'\'') {
            // Inside single quotes everything is literal up to the next single quote, with no
            // escapes at all.
            const qsizetype end = commandLine.indexOf(u'\'', i + 1);
            if (end < 0)
                throw openQuote();
            // Quoted parts join their neighbours, so a'b'c gives abc.
            word += commandLine.mid(i + 1, end - i - 1);
            i = end;
            inWord = true;
            continue;
        }
        if (c == u'"') {
            qsizetype j = i + 1;
            for (; j < n && commandLine.at(j) != u'"'; ++j) {
                const QChar d = commandLine.at(j);
                if (d == u'\\' && j + 1 < n && QStringLiteral("\"\\$`").contains(commandLine.at(j + 1))) {
                    word += commandLine.at(++j);
                    continue;
                }
                word += d;
            }
            if (j >= n)
                throw openQuote();
            i = j;
            inWord = true;
            continue;
        }
        if (c == u'\\') {
            // Outside quotes a backslash takes the next character literally; a backslash at the
            // very end is dropped.
            if (i + 1 < n)
                word += commandLine.at(++i);
            inWord = true;
            continue;
        }
        // Reached only for characters outside quotes, so "a|b" in quotes is still accepted.
        if (QStringLiteral("|&;<>()`$").contains(c)) {
            throw EQuarvoError(QStringLiteral("Der Befehl \"%1\" enthält \"%2\". Befehle laufen ohne Shell, also ohne "
                                              "Umleitungen, Pipes und Variablen; für mehr rufen Sie bitte ein "
                                              "Skript auf.")
                                   .arg(commandLine, c));
        }
        // ~ expands only at the start of a word and before the end, a slash or a space; ~user and
        // a~ stay literal.
        if (!inWord && c == u'~' && (i + 1 == n || commandLine.at(i + 1) == u'/' || commandLine.at(i + 1) == u' ')) {
            word += QDir::homePath();
            inWord = true;
            continue;
        }
        word += c;
        inWord = true;
    }
    if (inWord)
        words.append(word);
    return words;
}

TRunCommands::TResult TRunCommands::Run(const QString &commandLine, int timeoutMinutes, int priorityClass,
                                        const QProcessEnvironment &env)
{
    TResult result;
    // A cancel requested before this command began must not end it.
    FCancel = false;
    QStringList words;
    try {
        words = SplitCommand(commandLine);
    } catch (const EQuarvoError &e) {
        // A quoting error is reported as a failed start instead of being thrown, like a missing
        // program.
        result.End = TResult::StartFailed;
        result.Error = e.Message();
        return result;
    }
    if (words.isEmpty()) {
        result.End = TResult::StartFailed;
        result.Error = QStringLiteral("kein Befehl angegeben");
        return result;
    }

    QProcess process;
    process.setProgram(words.takeFirst());
    process.setArguments(words);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A command that reads its standard input gets end-of-file instead of waiting forever.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setWorkingDirectory(QDir::homePath());
    int nice = 0;
    const bool setNice = ProcessPriority::NiceOf(priorityClass, &nice);
    // Runs in the child after fork and before exec. setpgid makes the command lead its own group,
    // which EndGroup relies on to signal the group.
    process.setChildProcessModifier([setNice, nice] {
        ::setpgid(0, 0);
        // A program that waits for its stop signals keeps them blocked; the command gets the usual ones.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // A program that is killed outright takes the command with it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (setNice)
            (void)::setpriority(PRIO_PROCESS, 0, nice);
    });

    QByteArray output;
    bool cut = false;
    const auto collect = [&] {
        // Read all the time, so a talkative command never waits on a full pipe; what is over the limit is dropped.
        const QByteArray chunk = process.readAll();
        // Once the output reaches MaxOutputBytes, room is 0: later chunks are still read but
        // dropped, and cut is set.
        const qsizetype room = qMax<qsizetype>(MaxOutputBytes - output.size(), 0);
        cut = cut || chunk.size() > room;
        output += chunk.left(room);
    };

    process.start();
    // -1 waits without a limit for the start to succeed or fail.
    if (!process.waitForStarted(-1)) {
        result.End = TResult::StartFailed;
        result.Error = process.errorString();
        return result;
    }
    // TimeoutMs can replace the conversion; otherwise 5 minutes give 300000 ms.
    const QDeadlineTimer deadline(TimeoutMs ? TimeoutMs(timeoutMinutes) : qint64(timeoutMinutes) * 60000);
    while (process.state() != QProcess::NotRunning) {
        // Waiting in 50 ms slices lets the output be read and the cancel flag seen between them.
        if (process.waitForFinished(SliceMs))
            break;
        collect();
        if (ProcessMessages)
            ProcessMessages();
        if (FCancel) {
            result.End = TResult::Cancelled;
            EndGroup(process);
            break;
        }
        if (deadline.hasExpired()) {
            result.End = TResult::TimedOut;
            EndGroup(process);
            break;
        }
    }
    // Reads what the command wrote between the last slice and its end.
    collect();
    // The exit status is read only when End is still Exited; a cancelled or timed-out run keeps
    // its End.
    if (result.End == TResult::Exited) {
        if (process.exitStatus() == QProcess::CrashExit) {
            result.End = TResult::Crashed;
            result.ExitStatus = process.exitCode();
        } else {
            result.ExitStatus = process.exitCode();
        }
    }
    QString text = QString::fromLocal8Bit(output);
    // One trailing newline is dropped, so the output ends with no empty last line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (!text.isEmpty())
        result.Output = text.split(u'\n');
    if (cut)
        result.Output.append(QStringLiteral("(weitere Ausgabe nicht protokolliert)"));
    // Cleared again so that a cancel arriving during the last slice does not carry over to the
    // next command.
    FCancel = false;
    return result;
}

QString TRunCommands::FailureText(const QString &what, const QString &commandLine, const TResult &result,
                                  int timeoutMinutes)
{
    const QString command = commandLine.trimmed();
    // One sentence per way of ending; what is BeforeText or AfterText.
    switch (result.End) {
    case TResult::Exited:
        return QStringLiteral("Der Befehl %1 \"%2\" ist mit dem Exit-Status %3 beendet worden.")
            .arg(what, command)
            .arg(result.ExitStatus);
    case TResult::StartFailed:
        return QStringLiteral("Der Befehl %1 \"%2\" konnte nicht gestartet werden: %3")
            .arg(what, command, result.Error);
    case TResult::Crashed:
        return QStringLiteral("Der Befehl %1 \"%2\" ist abgestürzt (Exit-Status %3).")
            .arg(what, command)
            .arg(result.ExitStatus);
    case TResult::TimedOut:
        return QStringLiteral("Der Befehl %1 \"%2\" wurde nach %3 Minuten abgebrochen (Exit-Status unbekannt).")
            .arg(what, command)
            .arg(timeoutMinutes);
    case TResult::Cancelled:
        return QStringLiteral("Der Befehl %1 \"%2\" wurde abgebrochen.").arg(what, command);
    }
    return QString();
}

void TRunCommands::Log(TBackupLog &log, bool toFile, const QString &what, const TResult &result)
{
    // Output lines go at detail level 2, indented two spaces; toFile decides whether they also
    // reach the log file.
    for (const QString &line : result.Output)
        log.AddDetailLine(2, QStringLiteral("  ") + line, toFile);
    if (result.Succeeded())
        log.AddDetailLine(1, log.Timestamp() + QStringLiteral("Befehl %1 beendet, Exit-Status 0").arg(what), toFile);
}

bool TRunCommands::Before(const TCustomBackupFile &set, TBackupLog &log, bool logStarted,
                          const std::function<void(const QString &)> &warning)
{
    const QString commandLine = set.PreCommand();
    // An empty or blank setting runs nothing and logs nothing.
    if (commandLine.trimmed().isEmpty())
        return true;
    log.AddDetailLine(1, log.Timestamp() + QStringLiteral("Befehl %1: %2").arg(BeforeText, commandLine), logStarted);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUARVO_SET"), set.CurrentSet());
    // Empty while no log file has been started.
    env.insert(QStringLiteral("QUARVO_LOG"), logStarted ? log.LogFileName() : QString());
    const int minutes = set.CommandTimeout();
    const TResult result = Run(commandLine, minutes, set.Priority(), env);
    Log(log, logStarted, BeforeText, result);
    if (result.Succeeded())
        return true;
    const QString text = FailureText(BeforeText, commandLine, result, minutes);
    log.AddDetailLine(0, log.Timestamp() + text, logStarted);
    log.AddHeaderLine(0, log.Timestamp() + text, logStarted);
    // A cancel returns false without throwing or warning, whatever the set demands.
    if (result.End == TResult::Cancelled)
        return false;
    // Otherwise the set decides whether a failure stops the backup or only warns and lets it go
    // on.
    if (set.PreCommandMustSucceed())
        throw EQuarvoError(text);
    if (warning)
        warning(text);
    return true;
}

void TRunCommands::After(const TCustomBackupFile &set, TBackupLog &log, bool logStarted, TRunOutcome outcome,
                         const QString &archive) noexcept
{
    // noexcept: every failure, the log's included, must stay inside this try.
    try {
        const QString commandLine = set.PostCommand();
        if (commandLine.trimmed().isEmpty())
            return;
        log.AddDetailLine(1, log.Timestamp() + QStringLiteral("Befehl %1: %2").arg(AfterText, commandLine), logStarted);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUARVO_SET"), set.CurrentSet());
        // The outcome is passed as its integer value.
        env.insert(QStringLiteral("QUARVO_RESULT"), QString::number(static_cast<int>(outcome)));
        env.insert(QStringLiteral("QUARVO_ARCHIVE"), archive);
        env.insert(QStringLiteral("QUARVO_LOG"), logStarted ? log.LogFileName() : QString());
        const int minutes = set.CommandTimeout();
        const TResult result = Run(commandLine, minutes, set.Priority(), env);
        Log(log, logStarted, AfterText, result);
        if (!result.Succeeded()) {
            const QString text = QStringLiteral("Warnung: ") + FailureText(AfterText, commandLine, result, minutes);
            log.AddDetailLine(0, log.Timestamp() + text, logStarted);
            log.AddHeaderLine(0, log.Timestamp() + text, logStarted);
        }
    } catch (...) {
        // A log that cannot be written any more has nothing to say about the run that already ended.
    }
}
