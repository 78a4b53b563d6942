/*
 * Runs "systemctl poweroff" and waits up to 30 seconds. It reports success only on a normal exit
 * with code 0, so a failed start, a timeout or a crash all give false.
 */
#include "platform/TSystemctlShutdown.h"

#include <QProcess>

bool TSystemctlShutdown::PowerOff()
{
    QProcess process;
    process.start(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
    if (!process.waitForFinished(30000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
