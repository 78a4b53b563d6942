/*
 * Checks that exactly one non-empty set name was given and hands the run to TRunCommand::Execute,
 * whose return value becomes the command's exit code.
 */
#include "app/cli/TRunSetCommand.h"

#include "app/cli/TCliContext.h"
#include "app/cli/TCliUsageError.h"
#include "app/cli/TConsole.h"
#include "app/cli/TRunCommand.h"

QString TRunSetCommand::Description() const
{
    return QStringLiteral("sichert den Satz wie \"Backup ausführen\" im Programm; Rückgabewert 0 nach\n"
                          "\"Backup beendet\", 1 nach Warnungen oder Fehlern, 2 nach \"Backup fehlgeschlagen\"");
}

int TRunSetCommand::Run(TCliContext &context, const QStringList &arguments)
{
    if (arguments.size() != 1 || arguments.first().isEmpty())
        throw TCliUsageError(QStringLiteral("Der Befehl run erwartet den Namen eines Satzes."));
    // Both console streams are flushed first, so text already buffered comes out before anything
    // the run writes.
    context.Console().Out() << Qt::flush;
    context.Console().Err() << Qt::flush;
    return TRunCommand::Execute(context.SettingsFile(), arguments.first(), context.Yes());
}
