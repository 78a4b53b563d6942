/*
 * Starts rclone with fixed common options and polls it in 100 ms steps until it ends. Standard
 * output is collected whole. Standard error is split into lines parsed as JSON log entries: stats
 * lines go to OnProgress, and error-level lines overwrite TResult::Error, so the last one wins.
 * Each poll also runs ProcessMessages. A cancel, or no output for the idle timeout plus 30
 * seconds, terminates the child, and it is killed if it has not ended within 5 seconds.
 */
#include "engine/TRcloneProcess.h"

#include "platform/EQuarvoError.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

constexpr int PollMs = 100;

// One line of rclone's log: a JSON object with "level", "msg" and, for stats lines, "stats". A few early errors
// (a remote missing from the configuration) come as plain text.
struct TLogLine
{
    QString Level;
    QString Message;
    QJsonObject Stats;
};

TLogLine ParseLogLine(const QByteArray &line)
{
    TLogLine parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    // Anything that is not a JSON object counts as an error line, so a plain-text message still
    // reaches the user.
    if (!doc.isObject()) {
        parsed.Level = QStringLiteral("error");
        parsed.Message = QString::fromUtf8(line).trimmed();
        // "2024/01/01 12:00:00 " in front of a plain-text line says nothing to the user.
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d "));
        parsed.Message.remove(stamp);
        return parsed;
    }
    const QJsonObject object = doc.object();
    parsed.Level = object.value(u"level").toString();
    parsed.Message = object.value(u"msg").toString().trimmed();
    // Missing fields give empty values; an empty Stats marks a line that is not a stats line.
    parsed.Stats = object.value(u"stats").toObject();
    return parsed;
}

} // namespace

QString TRcloneProcess::ResolvedProgram() const
{
    // A name containing a slash is taken as a path and must be an executable regular file; a bare
    // name is looked up on the PATH.
    const QString program = FProgram.isEmpty() ? QStringLiteral("rclone") : FProgram;
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

QStringList TRcloneProcess::CommonArguments() const
{
    QStringList arguments;
    if (!FConfigFile.isEmpty())
        arguments << QStringLiteral("--config") << FConfigFile;
    // rclone must never wait for a password on a terminal the program does not show.
    arguments << QStringLiteral("--ask-password=false") << QStringLiteral("--use-json-log") << QStringLiteral("--stats")
              << QStringLiteral("1s") << QStringLiteral("--stats-log-level") << QStringLiteral("NOTICE")
              << QStringLiteral("--retries") << QStringLiteral("1") << QStringLiteral("--low-level-retries")
              << QStringLiteral("2") << QStringLiteral("--contimeout") << QStringLiteral("30s")
              << QStringLiteral("--timeout") << QStringLiteral("%1s").arg(FIdleTimeout);
    return arguments;
}

TRcloneProcess::TResult TRcloneProcess::Run(const QStringList &arguments)
{
    TResult result;
    const QString program = ResolvedProgram();
    if (program.isEmpty()) {
        result.Error = QStringLiteral("rclone fehlt");
        throw EQuarvoError(QStringLiteral("Das Programm rclone wurde nicht gefunden (%1). Bitte installieren Sie "
                                          "rclone (Debian-Paket \"rclone\").")
                               .arg(FProgram.isEmpty() ? QStringLiteral("rclone") : FProgram));
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!FConfigPassword.isEmpty())
        environment.insert(QStringLiteral("RCLONE_CONFIG_PASS"), FConfigPassword);
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(CommonArguments() + arguments);
    // Standard input reads from the null device, so any prompt gets end-of-file at once.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // A start failure returns Ok false with the process's error text instead of throwing.
    if (!process.waitForStarted()) {
        result.Error = process.errorString();
        return result;
    }

    QByteArray pending;
    QElapsedTimer idle;
    idle.start();
    const auto drainLines = [&] {
        qsizetype end;
        // Only complete lines are taken; a partial trailing line stays in pending until more data
        // completes it.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.trimmed().isEmpty())
                continue;
            const TLogLine parsed = ParseLogLine(line);
            if (!parsed.Stats.isEmpty()) {
                if (OnProgress)
                    OnProgress(parsed.Stats.value(u"bytes").toInteger(), parsed.Stats.value(u"totalBytes").toInteger(),
                               parsed.Stats.value(u"speed").toDouble());
            } else if (parsed.Level == u"error" || parsed.Level == u"critical" || parsed.Level == u"fatal") {
                result.Error = parsed.Message;
            }
        }
    };
    const auto readLog = [&] {
        const QByteArray chunk = process.readAllStandardError();
        if (chunk.isEmpty())
            return;
        // Only actual output resets the idle timer. Stats lines arrive every second, so a running
        // transfer keeps the timer fresh.
        idle.restart();
        pending += chunk;
        drainLines();
    };

    bool ended = false;
    while (!process.waitForFinished(PollMs)) {
        // waitForFinished also returns false for a process that is no longer running, so this
        // state check ends the loop instead of spinning.
        if (process.state() == QProcess::NotRunning)
            break;
        result.Output += process.readAllStandardOutput();
        readLog();
        if (ProcessMessages)
            ProcessMessages();
        // ended keeps the termination from running twice. With the default of 120 s, the child is
        // ended after 150 s without output.
        if (!ended && (FCancelled || idle.elapsed() > qint64(FIdleTimeout + 30) * 1000)) {
            result.Error = FCancelled ? QStringLiteral("abgebrochen")
                                      : QStringLiteral("keine Antwort seit %1 Sekunden").arg(FIdleTimeout + 30);
            process.terminate();
            ended = true;
            if (!process.waitForFinished(5000))
                process.kill();
        }
    }
    result.Output += process.readAllStandardOutput();
    readLog();
    // A final line without a newline is completed so drainLines still parses it.
    if (!pending.trimmed().isEmpty()) {
        pending += '\n';
        drainLines();
    }
    // A child ended by cancel or timeout counts as a failure even if it exited with code 0.
    result.Ok = !ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!result.Ok && result.Error.isEmpty())
        result.Error = QStringLiteral("rclone endete mit Code %1").arg(process.exitCode());
    return result;
}
