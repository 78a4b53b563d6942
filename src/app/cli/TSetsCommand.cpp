/*
 * Prints every set of the settings file in file order, each with its next backup time. The names
 * come from TBackupFile::SetNameList and the times from NextBackupTime with the system clock.
 */
#include "app/cli/TSetsCommand.h"

#include "app/cli/TCliContext.h"
#include "app/cli/TCliUsageError.h"
#include "app/cli/TConsole.h"
#include "platform/TClock.h"
#include "schedule/NextBackupTime.h"
#include "settings/TBackupFile.h"

#include <QFileInfo>

QString TSetsCommand::Description() const
{
    return QStringLiteral("listet die Sicherungssätze der Einstellungsdatei in ihrer Reihenfolge auf,\n"
                          "je Zeile den Namen, einen Tabulator und das nächste Backup (oder -)");
}

int TSetsCommand::Run(TCliContext &context, const QStringList &arguments)
{
    if (!arguments.isEmpty())
        throw TCliUsageError(QStringLiteral("Der Befehl sets erwartet keine Argumente."));
    // A missing settings file is an error here, raised before BackupFile() is asked for.
    if (!QFileInfo(context.SettingsFile()).isFile())
        throw EQuarvoError(QStringLiteral("Die Einstellungsdatei %1 gibt es nicht.").arg(context.SettingsFile()));
    const TSystemClock clock;
    TBackupFile &file = context.BackupFile();
    for (const QString &name : file.SetNameList()) {
        QString next = QStringLiteral("-");
        try {
            // Each set gets its own try block, so one set without a computable time keeps its "-"
            // and the rest are still listed.
            next = DateTime::FormatTimestamp(NextBackupTime(file, name, clock));
        } catch (const EQuarvoError &) {
            // No schedule, an invalid one, or nothing within 1000 days.
        }
        // One line per set, e.g. the name, a tab, then the formatted timestamp or "-".
        context.Console().Out() << name << u'\t' << next << u'\n';
    }
    return 0;
}
