/*
 * Wraps operating-system services: the system's version text from uname, shutdown through a
 * borrowed TShutdown, and static forwards to the program-version and process-priority helpers.
 */
#include "schedule/TSystem.h"

#include "platform/EQuarvoError.h"
#include "platform/ProcessPriority.h"
#include "platform/ProgramVersion.h"
#include "platform/TShutdown.h"

#include <QRegularExpression>
#include <sys/utsname.h>

TSystem::TSystem(TShutdown *shutdown, const TDataFolders &folders)
    : FShutdown(shutdown)
    , FFolders(folders)
{}

QString TSystem::VersionText(const QString &systemName, const QString &release)
{
    // Only the leading major and minor numbers of the release count. For example, "6.1.0-13-amd64"
    // gives "Linux (6.1)", while a bare "6" is not recognised.
    static const QRegularExpression majorMinor(QStringLiteral("^(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = majorMinor.match(release);
    if (systemName.isEmpty() || !m.hasMatch())
        return QStringLiteral("Version nicht erkannt");
    return QStringLiteral("%1 (%2.%3)").arg(systemName, m.captured(1), m.captured(2));
}

QString TSystem::WindowsVersionText() const
{
    utsname name{};
    // A non-zero return from uname means the system gave no name.
    if (::uname(&name) != 0)
        return QStringLiteral("Version nicht erkannt");
    return VersionText(QString::fromLocal8Bit(name.sysname), QString::fromLocal8Bit(name.release));
}

void TSystem::ShutdownWindows()
{
    // The flag is set before the attempt, so it stays true even when the shutdown is refused and
    // the error is thrown.
    ShutdownRequested = true;
    if (!FShutdown || !FShutdown->PowerOff())
        throw EQuarvoError(QStringLiteral("Shutdown nicht möglich"));
}

QString TSystem::ProgramFileVersion()
{
    return ProgramVersion::FileVersion();
}

QString TSystem::ProgramProductName()
{
    return ProgramVersion::ProductName();
}

QString TSystem::ProgramProductVersion()
{
    return ProgramVersion::ProductVersion();
}

void TSystem::SetProcessPriority(int value)
{
    ProcessPriority::Set(value);
}
