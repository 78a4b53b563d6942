#pragma once

#include "app/cli/TCliCommand.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TConsole;

// The console program: its own options (--ini, --help), the commands, and the exit status
// (0 on success, 2 with a German message on standard error).
class TCliApplication
{
public:
    // DefaultSettingsFile: the file the GUI program would use; asked only when --ini is not given.
    TCliApplication(TConsole &console, std::function<QString()> defaultSettingsFile);

    void Add(std::unique_ptr<TCliCommand> command);
    // Arguments without the program name.
    int Run(const QStringList &arguments);

    QString HelpText() const;

private:
    TCliCommand *Find(const QString &name) const;

    TConsole &FConsole;
    std::function<QString()> FDefaultSettingsFile;
    std::vector<std::unique_ptr<TCliCommand>> FCommands;
};
