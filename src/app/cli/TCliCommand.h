#pragma once

#include <QString>
#include <QStringList>

class TCliContext;

// One command of the console program, e.g. "sets". Failures are thrown as EQuarvoError (or TCliUsageError for
// a wrong call); the program prints the message on standard error and ends with status 2.
class TCliCommand
{
public:
    virtual ~TCliCommand() = default;

    virtual QString Name() const = 0;
    // The arguments after the name, for the help, e.g. "SATZ [--key SCHLÜSSEL]".
    virtual QString Arguments() const { return {}; }
    // What the command does, in German; lines after the first are indented in the help.
    virtual QString Description() const = 0;
    // Arguments: what follows the command's name, without the program's own options. Returns the exit status.
    virtual int Run(TCliContext &context, const QStringList &arguments) = 0;
};
