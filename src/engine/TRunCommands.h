#pragma once

#include "engine/TRunOutcome.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

class TCustomBackupFile;
class TBackupLog;

// The commands a set runs around a backup: PRECOMMAND before the sources are collected, POSTCOMMAND at the very end.
// A command line is split into words as a shell would (quotes, backslashes) and started without a shell, as the
// user, with the set's priority, in a process group of its own that is ended as a whole on a time-out or a cancel.
// Its output (standard output and error) goes into the log as detail lines of the level "mit Details".
class TRunCommands
{
public:
    // How a command ended.
    struct TResult
    {
        enum TEnd { Exited, StartFailed, Crashed, TimedOut, Cancelled };
        TEnd End = Exited;
        int ExitStatus = 0;
        QString Error; // why it did not start
        QStringList Output;
        bool Succeeded() const { return End == Exited && ExitStatus == 0; }
    };

    // Between slices of waiting, so windows stay responsive and the cancel action can run.
    std::function<void()> ProcessMessages;
    // The time-out of a command in milliseconds for the set's minutes; tests shorten it.
    std::function<qint64(int minutes)> TimeoutMs = [](int minutes) { return qint64(minutes) * 60 * 1000; };
    // Output kept per command; what follows is cut off with a note.
    qsizetype MaxOutputBytes = 64 * 1024;

    // Runs the set's pre-command, if any, and logs it. Returns false when the run was cancelled meanwhile.
    // Throws EQuarvoError when it fails and the set requires it to succeed; otherwise a failure goes to warning.
    bool Before(const TCustomBackupFile &set, TBackupLog &log, bool logStarted,
                const std::function<void(const QString &)> &warning);
    // Runs the set's post-command, if any, with the run's outcome in its environment, and logs it. Never throws: its
    // failure is a warning line in the log and changes nothing else.
    void After(const TCustomBackupFile &set, TBackupLog &log, bool logStarted, TRunOutcome outcome,
               const QString &archive) noexcept;

    // Ends the command under way (from inside ProcessMessages).
    void Cancel() { FCancel = true; }

    // Runs one command line and waits for it.
    TResult Run(const QString &commandLine, int timeoutMinutes, int priorityClass, const QProcessEnvironment &env);

    // The words of a command line as a POSIX shell splits them: blanks separate, '...' keeps everything, "..." keeps
    // all but \" \\ \$ \` (which lose their backslash), a backslash outside quotes keeps the next character, and a
    // leading "~/" is the home folder. Throws EQuarvoError for an open quote and for a pipe, redirection or command
    // separator outside quotes, since no shell is there to do them.
    static QStringList SplitCommand(const QString &commandLine);

    // The German text of a failed command for the log and the error box; what is "vor dem Backup" or "nach dem Backup".
    static QString FailureText(const QString &what, const QString &commandLine, const TResult &result,
                               int timeoutMinutes);

private:
    void Log(TBackupLog &log, bool toFile, const QString &what, const TResult &result);

    bool FCancel = false;
};
