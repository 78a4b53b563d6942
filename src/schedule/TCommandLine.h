#pragma once

#include <QString>
#include <QStringList>

class TBackupTimer;
class TSchedulerHost;

struct TSwitch
{
    bool Found = false;
    bool HasValue = false;
    QString Value;
};

// The switches the autostart entry passes: "-h" start hidden, "-s NAME" run a set, "-c" end after the next pass.
class TCommandLine
{
public:
    // Arguments as the program got them, the program itself first (QCoreApplication::arguments()).
    explicit TCommandLine(QStringList arguments);

    // The first parameter that contains Switch anywhere (case-sensitive); its value is the parameter after it.
    TSwitch FindSwitch(const QString &switchText) const;

    // "-h", then "-s", then "-c"; called at the end of start-up, after the first pass.
    void Apply(TSchedulerHost &host, TBackupTimer &timer) const;

private:
    QStringList FArguments;
};
