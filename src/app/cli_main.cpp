/*
 * Starts the command-line program. It pins the local time zone, creates a QCoreApplication and a
 * console, registers the commands with TCliApplication and lets it dispatch on the arguments.
 * TCliApplication gets the settings file path from a function that resolves the location without
 * prompts.
 */
#include "app/cli/TArchivesCommand.h"
#include "app/cli/TCliApplication.h"
#include "app/cli/TConsole.h"
#include "app/cli/TPasswordCommand.h"
#include "app/cli/TRestoreCommand.h"
#include "app/cli/TRunSetCommand.h"
#include "app/cli/TSetsCommand.h"
#include "app/cli/TStatusCommand.h"
#include "app/cli/TVersionsCommand.h"
#include "app/cli/TWatchCommand.h"
#include "platform/LocalTimeZone.h"
#include "platform/TDataFolders.h"
#include "platform/TSharedFolder.h"
#include "settings/TSettingsLocation.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // Pinned before the Qt application object is created, as the first step of main.
    LocalTimeZone::Pin();
    QCoreApplication app(argc, argv);
    TConsole console;
    TCliApplication cli(console, [&console] {
        TSettingsLocation location(TDataFolders(), QCoreApplication::applicationDirPath());
        location.CreateGroup = &TSharedFolder::CreateSystemGroup;
        // A refusal of the common settings is only reported on standard error; the resolved
        // settings file is still returned.
        if (const QString refusal = location.CommonSettingsRefusal(); !refusal.isEmpty())
            console.Err() << refusal << Qt::endl;
        return location.SettingsFile();
    });
    cli.Add(std::make_unique<TSetsCommand>());
    cli.Add(std::make_unique<TPasswordCommand>());
    cli.Add(std::make_unique<TRunSetCommand>());
    cli.Add(std::make_unique<TWatchCommand>());
    cli.Add(std::make_unique<TArchivesCommand>());
    cli.Add(std::make_unique<TVersionsCommand>());
    cli.Add(std::make_unique<TRestoreCommand>());
    cli.Add(std::make_unique<TStatusCommand>());
    // The first argument, the program itself, is dropped before dispatching.
    return cli.Run(app.arguments().mid(1));
}
