/*
 * Holds the console commands in the order they were added and dispatches one command line. Find
 * searches that list linearly by name, and HelpText shows the commands in the same order. Run
 * separates the program's own options from the command and its arguments, then builds the prompts
 * and context with the chosen settings file and runs the command. Usage errors and EQuarvoError
 * become a message on the error stream and exit status 2.
 */
#include "app/cli/TCliApplication.h"

#include "app/cli/TCliContext.h"
#include "app/cli/TCliPrompts.h"
#include "app/cli/TCliUsageError.h"
#include "app/cli/TConsole.h"

// The default settings path is computed only when needed: Run calls it only without --ini, and
// only after the command has been found.
TCliApplication::TCliApplication(TConsole &console, std::function<QString()> defaultSettingsFile)
    : FConsole(console)
    , FDefaultSettingsFile(std::move(defaultSettingsFile))
{}

void TCliApplication::Add(std::unique_ptr<TCliCommand> command)
{
    FCommands.push_back(std::move(command));
}

// With duplicate names, the first command added wins; an unknown name gives nullptr.
TCliCommand *TCliApplication::Find(const QString &name) const
{
    for (const auto &command : FCommands) {
        if (command->Name() == name)
            return command.get();
    }
    return nullptr;
}

QString TCliApplication::HelpText() const
{
    QString text = QStringLiteral("Aufruf: quarvo-backup-cli [--ini PFAD] [--yes] BEFEHL [ARGUMENTE]\n"
                                  "\n"
                                  "Bearbeitet die Sicherungssätze von Quarvo Backup ohne Fenster.\n"
                                  "\n"
                                  "Befehle:\n");
    for (const auto &command : FCommands) {
        // A command without arguments is shown by its name alone.
        const QString call =
            command->Arguments().isEmpty() ? command->Name() : command->Name() + u' ' + command->Arguments();
        text += u"  " + call + u'\n';
        // Each line of a multi-line description is indented six spaces under its call line.
        for (const QString &line : command->Description().split(u'\n'))
            text += u"      " + line + u'\n';
    }
    text += QStringLiteral("\n"
                           "Optionen:\n"
                           "  --ini PFAD  verwendet diese Einstellungsdatei statt der des Programms; ihr Ordner\n"
                           "              dient als Einstellungsordner (dort liegen auch die Protokolldateien)\n"
                           "  --yes       beantwortet Rückfragen mit Ja oder OK statt mit der Antwort, die\n"
                           "              nichts wagt\n"
                           "  --help      zeigt diese Hilfe\n"
                           "\n"
                           "Ohne --ini gilt dieselbe Einstellungsdatei wie im Programm Quarvo Backup.\n"
                           "Rückgabewert: 0 bei Erfolg, 2 bei einem Fehler; die Meldung steht dann auf der\n"
                           "Standardfehlerausgabe.\n");
    return text;
}

int TCliApplication::Run(const QStringList &arguments)
{
    QString iniPath;
    bool help = false;
    bool yes = false;
    QStringList rest;
    try {
        // The program's own options may stand anywhere; everything else belongs to the command.
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            const QString &arg = arguments[i];
            // The word after --ini is taken as the path even if it starts with "--"; only an empty
            // word or a missing one is rejected.
            if (arg == u"--ini") {
                if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
                    throw TCliUsageError(QStringLiteral("Nach --ini fehlt der Pfad der Einstellungsdatei."));
                iniPath = arguments[++i];
            } else if (arg.startsWith(u"--ini=")) {
                // mid(6) drops the six characters of "--ini=".
                iniPath = arg.mid(6);
                if (iniPath.isEmpty())
                    throw TCliUsageError(QStringLiteral("Nach --ini fehlt der Pfad der Einstellungsdatei."));
            } else if (arg == u"--yes") {
                yes = true;
            } else if (arg == u"--help" || arg == u"-?") {
                help = true;
            } else {
                // Because options are recognised anywhere, a "--yes" or "--help" after the command
                // name is taken by the program and never reaches the command.
                rest.append(arg);
            }
        }
        // Help is handled before the command check, so --help works even with no command or an
        // unknown one.
        if (help) {
            FConsole.Out() << HelpText() << Qt::flush;
            return 0;
        }
        if (rest.isEmpty())
            throw TCliUsageError(QStringLiteral("Es wurde kein Befehl angegeben."));
        TCliCommand *command = Find(rest.first());
        if (!command)
            throw TCliUsageError(QStringLiteral("Unbekannter Befehl \"%1\".").arg(rest.first()));

        // An empty --ini path cannot reach this point, so isEmpty here means that no --ini was
        // given.
        const QString settingsFile = iniPath.isEmpty() ? FDefaultSettingsFile() : iniPath;
        // Questions go to the error stream, keeping standard output to the command's results; yes
        // sets how they are answered.
        TCliPrompts prompts(FConsole.Err(), yes);
        TCliContext context(settingsFile, FConsole, prompts, yes);
        const int status = command->Run(context, rest.mid(1));
        FConsole.Out() << Qt::flush;
        return status;
    } catch (const TCliUsageError &e) {
        // Standard output is flushed before the message is written, so output already produced
        // appears ahead of the error.
        FConsole.Out() << Qt::flush;
        FConsole.Err() << e.Message() << u'\n' << QStringLiteral("Hilfe: quarvo-backup-cli --help") << Qt::endl;
        return 2;
    } catch (const EQuarvoError &e) {
        FConsole.Out() << Qt::flush;
        FConsole.Err() << e.Message() << Qt::endl;
        return 2;
    }
}
