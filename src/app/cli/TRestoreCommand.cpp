/*
 * Implements restore: it parses the set, archive, place, target folder and patterns, opens the
 * set's catalogue, picks an archive and runs TRestorer on its contents, with a console run view
 * for rows and progress. A local class answers the overwrite and password questions from the flags
 * and the terminal; the result is printed, appended to the set's log and turned into the exit
 * status.
 */
#include "app/cli/TRestoreCommand.h"

#include "app/cli/TCliContext.h"
#include "app/cli/TCliSetCatalogue.h"
#include "app/cli/TCliUsageError.h"
#include "app/cli/TConsole.h"
#include "app/cli/TConsoleRunView.h"
#include "engine/TBackupLog.h"
#include "engine/restore/TArchiveCatalogue.h"
#include "engine/restore/TRestoreLogNote.h"
#include "engine/restore/TRestorer.h"
#include "settings/TBackupFile.h"

#include <QDateTime>
#include <QDir>

#include <unistd.h>

namespace {

// Existing files are overwritten only with --overwrite (or --yes); another password is asked for on a terminal.
class TCliRestoreQuestions final : public TRestoreQuestions
{
public:
    TCliRestoreQuestions(TConsole &console, bool overwrite)
        : FConsole(console)
        , FOverwrite(overwrite)
    {}
    // Every existing file gets the same answer, decided only by the overwrite flag; the path is
    // not looked at.
    TOverwriteChoice AskOverwrite(const QString &path) override
    {
        (void)path;
        return {FOverwrite ? TOverwriteAnswer::Overwrite : TOverwriteAnswer::Skip, true};
    }
    std::optional<QString> AskPassword(const QString &archive) override
    {
        // Off a terminal no password is asked at all; on one, at most three are asked per restore,
        // and the counter moves only when standard input is a terminal.
        if (::isatty(STDIN_FILENO) == 0 || ++FAsked > 3)
            return std::nullopt;
        return FConsole.ReadLine(QStringLiteral("Kennwort für \"%1\": ").arg(archive), true);
    }

private:
    TConsole &FConsole;
    bool FOverwrite;
    int FAsked = 0;
};

QString Value(const QStringList &arguments, qsizetype &i)
{
    // Takes the next argument as the option's value and moves i past it; "--to" at the end or
    // followed by an empty argument is a usage error.
    if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
        throw TCliUsageError(QStringLiteral("Nach %1 fehlt ein Wert.").arg(arguments[i]));
    return arguments[++i];
}

} // namespace

QString TRestoreCommand::Description() const
{
    return QStringLiteral(
        "stellt Dateien aus einem Archiv des Satzes wieder her (ohne --archive aus dem neuesten),\n"
        "an ihren ursprünglichen Ort oder mit ganzem Pfad unter ORDNER; MUSTER sind Shell-Muster\n"
        "für den ursprünglichen Pfad (ein Ordner nimmt alles darunter, ohne Muster alles).\n"
        "Vorhandene Dateien werden nur mit --overwrite (oder --yes) überschrieben, sonst übersprungen.\n"
        "Rückgabewert 0, wenn alle gewählten Dateien wiederhergestellt wurden, 1 wenn welche\n"
        "übersprungen wurden oder beschädigt waren, 2 bei einem Fehler");
}

int TRestoreCommand::Run(TCliContext &context, const QStringList &arguments)
{
    QString setName;
    QString archiveName;
    QString place;
    QString target;
    bool overwrite = context.Yes();
    QStringList patterns;
    // --yes already sets overwrite above. Options may stand anywhere; the first other argument
    // names the set, every later one becomes a pattern, and any unknown "--" argument is rejected.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == u"--archive")
            archiveName = Value(arguments, i);
        else if (arg == u"--from")
            place = Value(arguments, i);
        else if (arg == u"--to")
            target = Value(arguments, i);
        else if (arg == u"--overwrite")
            overwrite = true;
        else if (arg.startsWith(u"--"))
            throw TCliUsageError(QStringLiteral("Unbekannte Option \"%1\".").arg(arg));
        else if (setName.isEmpty())
            setName = arg;
        else
            patterns.append(arg);
    }
    if (setName.isEmpty())
        throw TCliUsageError(QStringLiteral("Der Befehl restore erwartet den Namen eines Satzes."));
    if (!place.isEmpty() && place != TArchiveInfo::Local() && place != u"ftp" && place != u"cloud")
        throw TCliUsageError(QStringLiteral("Nach --from steht lokal, ftp oder cloud."));
    // The target becomes absolute against the current directory, so the message and the log show a
    // full path.
    if (!target.isEmpty())
        target = QDir(target).absolutePath();

    TCliSetCatalogue set(context, setName);
    const TArchiveInfo archive = set.Choose(archiveName, place);
    // Flushes the Qt stream so its pending output reaches standard output before the run view
    // writes there through stdio.
    context.Console().Out() << Qt::flush;
    TConsoleRunView view;
    view.AddMessage(1, QStringLiteral("Wiederherstellen aus %1 (%2)%3")
                           .arg(archive.Name, archive.Place,
                                target.isEmpty() ? QStringLiteral(" an den ursprünglichen Ort")
                                                 : QStringLiteral(" nach %1").arg(target)));
    const TArchiveContents &contents = set.Catalogue().Contents(archive);
    TRestoreRequest request;
    request.ArchivePath = set.Catalogue().LocalFile(archive);
    request.ArchiveName = archive.Name;
    request.Patterns = patterns;
    request.TargetFolder = target;
    request.Password = context.BackupFile().Password();

    TRestorer restorer;
    restorer.OnFile = [&view](const QString &path) { view.AddCompressFile(path); };
    view.SetProgressRange(0, 100);
    // Maps bytes done to the 0..100 range set above: 512 of 2048 gives 25, and a total of 0 gives
    // 0. The callback always returns true.
    restorer.OnProgress = [&view](qint64 done, qint64 total) {
        view.SetProgressPosition(total > 0 ? static_cast<int>(done * 100 / total) : 0);
        return true;
    };
    TCliRestoreQuestions questions(context.Console(), overwrite);
    const TRestoreResult result = restorer.Run(contents, request, questions);
    // These messages and the summary close the last open directory row before they are printed.
    for (const QString &problem : result.Problems)
        view.AddMessage(3, problem);
    // No file counted in any outcome means the patterns matched nothing, which ends in an error
    // instead of an empty summary.
    if (result.Restored + result.Skipped + result.Failed == 0)
        throw EQuarvoError(QStringLiteral("Im Archiv %1 passt keine Datei zu den Mustern.").arg(archive.Name));
    view.AddMessage(1, TRestoreLogNote::Summary(result));
    const QString where =
        target.isEmpty() ? QStringLiteral("an den ursprünglichen Ort") : QStringLiteral("nach ") + target;
    // The note goes into the set's log file in the settings folder, prefixed with the current
    // timestamp and a space.
    TRestoreLogNote::Append(
        TBackupLog::LogFileFor(context.SettingsFolder(), setName),
        TRestoreLogNote::Lines(DateTime::FormatTimestamp(DateTime::FromQDateTime(QDateTime::currentDateTime())) + u' ',
                               QStringLiteral("%1 (%2)").arg(archive.Name, archive.Place), where, result));
    // Example: 10 restored and 2 skipped gives 1; only a run with nothing skipped or failed gives
    // 0.
    return result.Skipped + result.Failed > 0 ? 1 : 0;
}
