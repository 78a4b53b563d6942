#include "app/cli/TSetsCommand.h"

#include "app/cli/TCliContext.h"
#include "app/cli/TCliUsageError.h"
#include "app/cli/TConsole.h"
#include "settings/TBackupFile.h"

#include <QFileInfo>

QString TSetsCommand::Description() const
{
    return QStringLiteral("listet die Sicherungssätze der Einstellungsdatei in ihrer Reihenfolge auf,\n"
                          "einen Namen je Zeile");
}

int TSetsCommand::Run(TCliContext &context, const QStringList &arguments)
{
    if (!arguments.isEmpty())
        throw TCliUsageError(QStringLiteral("Der Befehl sets erwartet keine Argumente."));
    if (!QFileInfo(context.SettingsFile()).isFile())
        throw EQuarvoError(QStringLiteral("Die Einstellungsdatei %1 gibt es nicht.").arg(context.SettingsFile()));
    for (const QString &name : context.BackupFile().SetNameList())
        context.Console().Out() << name << u'\n';
    return 0;
}
