#include "schedule/TCommandLine.h"

#include "schedule/TBackupTimer.h"
#include "schedule/TSchedulerHost.h"

TCommandLine::TCommandLine(QStringList arguments)
    : FArguments(std::move(arguments))
{}

TSwitch TCommandLine::FindSwitch(const QString &) const
{
    return {};
}

void TCommandLine::Apply(TSchedulerHost &, TBackupTimer &) const {}
