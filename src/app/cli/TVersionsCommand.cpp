/*
 * Lists every version of one file across a set's archives. The set's catalogue comes from
 * TCliSetCatalogue and is searched by TFileVersions::Of. Unreadable archives are reported as
 * warnings, the versions go to standard output, and finding none is an error.
 */
#include "app/cli/TVersionsCommand.h"

#include "app/cli/TCliContext.h"
#include "app/cli/TCliSetCatalogue.h"
#include "app/cli/TCliUsageError.h"
#include "app/cli/TConsole.h"
#include "engine/restore/TFileVersions.h"

#include <QDir>

QString TVersionsCommand::Description() const
{
    return QStringLiteral("listet die Fassungen der Datei mit diesem ursprünglichen Pfad auf, die neueste\n"
                          "zuerst: je Zeile Archiv, Datum und Größe; gleiche Fassungen stehen einmal da,\n"
                          "mit allen Archiven, die sie enthalten (durch Kommas getrennt)");
}

int TVersionsCommand::Run(TCliContext &context, const QStringList &arguments)
{
    if (arguments.size() != 2 || arguments[0].isEmpty() || arguments[1].isEmpty())
        throw TCliUsageError(QStringLiteral("Der Befehl versions erwartet den Namen eines Satzes und einen Pfad."));
    TCliSetCatalogue set(context, arguments[0]);
    // The path is normalized and made absolute. For example, "home/a/../b.txt" becomes
    // "home/b.txt" and then "/home/b.txt".
    QString path = QDir::cleanPath(arguments[1]);
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    TFileVersions versions(set.Catalogue());
    const auto found = versions.Of(path);
    // Archives that cannot be read only cause warnings on standard error; the versions from the
    // other archives are still listed.
    for (const QString &archive : versions.Unreadable())
        context.Console().Err() << QStringLiteral("Warnung: Das Archiv %1 kann nicht gelesen werden.").arg(archive)
                                << Qt::endl;
    // One line per version: the archives holding it joined with commas, a tab, the time, a tab and
    // the size.
    for (const TFileVersion &version : found)
        context.Console().Out() << version.Archives.join(u',') << u'\t' << DateTime::FormatTimestamp(version.Time)
                                << u'\t' << version.Size << u'\n';
    // Checked after the warnings are printed, so the user still sees which archives could not be
    // read.
    if (found.empty())
        throw EQuarvoError(QStringLiteral("Keines der Archive enthält die Datei \"%1\".").arg(path));
    return 0;
}
