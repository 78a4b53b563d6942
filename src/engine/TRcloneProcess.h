#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Runs one rclone command as a child process (never through a shell) with the set's configuration file, JSON log
// lines on standard error and a stats line every second. Waits for it while the caller's message loop keeps running;
// a cancel or a silent child is ended by terminating it.
class TRcloneProcess
{
public:
    struct TResult
    {
        bool Ok = false;
        QByteArray Output; // standard output: what lsjson and listremotes print
        QString Error;     // the last error line of rclone's log, or why the child was ended
    };

    // An empty program means "rclone" on the PATH; an empty configuration file means the user's default one.
    void SetProgram(const QString &program) { FProgram = program; }
    void SetConfigFile(const QString &file) { FConfigFile = file; }
    // The password of an encrypted configuration, handed to the child in its environment only.
    void SetConfigPassword(const QString &password) { FConfigPassword = password; }
    // Seconds without any line from the child after which it counts as hanging.
    void SetIdleTimeout(int seconds) { FIdleTimeout = seconds; }

    // The program that would run, or an empty string when it cannot be found.
    QString ResolvedProgram() const;
    QString ConfigFile() const { return FConfigFile; }

    TResult Run(const QStringList &arguments);
    // Asks the running child to stop; Run then returns a failure.
    void Cancel() { FCancelled = true; }
    bool Cancelled() const { return FCancelled; }
    void ResetCancel() { FCancelled = false; }

    // Bytes done and in all, and the rate in bytes per second, from each stats line of a transfer.
    std::function<void(qint64 done, qint64 total, double rate)> OnProgress;
    // Called while waiting, so windows repaint and the cancel action can run.
    std::function<void()> ProcessMessages;

private:
    QStringList CommonArguments() const;

    QString FProgram;
    QString FConfigFile;
    QString FConfigPassword;
    int FIdleTimeout = 120;
    bool FCancelled = false;
};
