/*
 * Implements the password command: it parses the set name and the key, validates both, checks that
 * the settings file and the set exist, reads one hidden line and hands it to the setter that
 * matches the key; every failure is thrown, and success returns 0.
 */
#include "app/cli/TPasswordCommand.h"

#include "app/cli/TCliContext.h"
#include "app/cli/TCliUsageError.h"
#include "app/cli/TConsole.h"
#include "settings/TBackupFile.h"

#include <QFileInfo>

QString TPasswordCommand::Description() const
{
    return QStringLiteral("liest eine Zeile von der Standardeingabe (am Terminal ohne Anzeige) und speichert sie\n"
                          "verschlüsselt als Kennwort des Satzes; eine leere Zeile löscht das Kennwort.\n"
                          "SCHLÜSSEL ist Password (Kennwort der Archive, Vorgabe), FTPPassword (Kennwort\n"
                          "auf dem FTP-Server) oder FTPFWPassword (Kennwort am Proxy oder an der Firewall)");
}

int TPasswordCommand::Run(TCliContext &context, const QStringList &arguments)
{
    QString setName;
    QString key = QStringLiteral("Password");
    // Options may stand before or after the set name, and a later --key replaces an earlier one;
    // "--key=FTPPassword" gives FTPPassword through mid(6), which skips the six characters of
    // "--key=".
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--key") {
            if (i + 1 >= arguments.size())
                throw TCliUsageError(QStringLiteral("Nach --key fehlt der Schlüssel."));
            key = arguments[++i];
        } else if (arguments[i].startsWith(u"--key=")) {
            key = arguments[i].mid(6);
        } else if (setName.isNull()) {
            setName = arguments[i];
        } else {
            throw TCliUsageError(QStringLiteral("Unerwartetes Argument \"%1\".").arg(arguments[i]));
        }
    }
    if (setName.isEmpty())
        throw TCliUsageError(QStringLiteral("Der Befehl password erwartet den Namen eines Satzes."));
    const QStringList keys = {QStringLiteral("Password"), QStringLiteral("FTPPassword"),
                              QStringLiteral("FTPFWPassword")};
    if (!keys.contains(key))
        throw TCliUsageError(
            QStringLiteral("Unbekannter Schlüssel \"%1\"; möglich sind Password, FTPPassword und FTPFWPassword.")
                .arg(key));
    // All usage errors are raised before this point, so a wrong call never binds the settings
    // file.
    if (!QFileInfo(context.SettingsFile()).isFile())
        throw EQuarvoError(QStringLiteral("Die Einstellungsdatei %1 gibt es nicht.").arg(context.SettingsFile()));

    TBackupFile &file = context.BackupFile();
    if (!file.SetExists(setName))
        throw EQuarvoError(QStringLiteral("Der Satz \"%1\" kann nicht gefunden werden").arg(setName));

    const std::optional<QString> line =
        context.Console().ReadLine(QStringLiteral("Kennwort (%1) für \"%2\": ").arg(key, setName), true);
    // nullopt means the input ended before any character; an empty line arrives as an empty string
    // and is stored as the empty password.
    if (!line)
        throw EQuarvoError(QStringLiteral("Es wurde kein Kennwort gelesen: die Eingabe ist leer. Eine leere "
                                          "Zeile löscht das Kennwort."));

    file.SelectSet(setName);
    if (key == u"Password")
        file.SetPassword(*line);
    else if (key == u"FTPPassword")
        file.SetFTPPassword(*line);
    else
        file.SetFTPFWPassword(*line);
    return 0;
}
