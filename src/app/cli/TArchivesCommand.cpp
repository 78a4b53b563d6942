/*
 * Implements the archives command. It checks for exactly one non-empty set name, opens that set's
 * catalogue through TCliSetCatalogue, and writes one tab-separated line per archive to standard
 * output, in the order Archives() returns them. A wrong argument count throws TCliUsageError,
 * which the application reports with exit status 2.
 */
#include "app/cli/TArchivesCommand.h"

#include "app/cli/TCliContext.h"
#include "app/cli/TCliSetCatalogue.h"
#include "app/cli/TCliUsageError.h"
#include "app/cli/TConsole.h"
#include "engine/restore/TArchiveCatalogue.h"

QString TArchivesCommand::Description() const
{
    return QStringLiteral("listet die Archive des Satzes auf, das neueste zuerst: je Zeile Name, Datum des\n"
                          "neuesten Eintrags, Zahl der Dateien, Größe in Bytes und Ort (lokal, ftp oder\n"
                          "cloud), getrennt durch Tabulatoren; noch nicht geholte FTP- und Cloud-Archive zeigen\n"
                          "das Datum der Datei auf dem Server und - als Dateizahl");
}

int TArchivesCommand::Run(TCliContext &context, const QStringList &arguments)
{
    // No arguments, two or more arguments, or an empty name are all usage errors.
    if (arguments.size() != 1 || arguments.first().isEmpty())
        throw TCliUsageError(QStringLiteral("Der Befehl archives erwartet den Namen eines Satzes."));
    TCliSetCatalogue set(context, arguments.first());
    for (const TArchiveInfo &archive : set.Catalogue().Archives()) {
        // A negative file count is printed as "-"; otherwise the count is printed as a number.
        const QString files = archive.Files < 0 ? QStringLiteral("-") : QString::number(archive.Files);
        context.Console().Out() << archive.Name << u'\t' << DateTime::FormatTimestamp(archive.Newest) << u'\t' << files
                                << u'\t' << archive.Size << u'\t' << archive.Place << u'\n';
    }
    return 0;
}
