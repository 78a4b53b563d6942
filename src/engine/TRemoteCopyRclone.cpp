/*
 * Drives the rclone program for the cloud leg of a backup run, and for listing and fetching files
 * of a remote folder. Each entry point first points the process at a configuration file. Every
 * command then goes through Run, which retries once with a password when rclone reports an
 * encrypted configuration; RunOrThrow turns a failure into an error text. Upload lists the folder
 * once and hands that listing to TRcloneFolder, so the series rotation renames and deletes against
 * it. Transfer then copies to a ".part" name, checks its size in a fresh listing and moves it to
 * the final name. Prepare starts each run: it resets the cancel flag and ties message pumping to
 * the view.
 */
#include "engine/TRemoteCopyRclone.h"

#include "engine/TRemoteRotation.h"
#include "engine/TRunView.h"
#include "platform/EQuarvoError.h"
#include "settings/TCustomBackupFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>

namespace {

QString ConfigName(const QString &configFile)
{
    // Gives the phrase used inside error texts; an empty path is worded as the default
    // configuration rather than as a file.
    return configFile.isEmpty() ? QStringLiteral("der rclone-Standardkonfiguration")
                                : QStringLiteral("der rclone-Konfiguration \"%1\"").arg(configFile);
}

// The remote's name in "remote:folder", or empty for a local path or a remote given on the fly (":type:...").
QString RemoteName(const QString &remoteFolder)
{
    const qsizetype colon = remoteFolder.indexOf(u':');
    // A colon at index 0 marks a remote given on the fly, and a slash before the colon means a
    // local path. For example "box:sets/a" gives "box", while ":s3:bucket" and "/tmp/a:b" give
    // empty.
    if (colon <= 0 || remoteFolder.left(colon).contains(u'/'))
        return {};
    return remoteFolder.left(colon);
}

// Files directly in the folder with their sizes and times, from the JSON array "lsjson" prints.
QMap<QString, TRemoteCopyRclone::TListedFile> ParseListing(const QByteArray &json)
{
    QMap<QString, TRemoteCopyRclone::TListedFile> files;
    // Invalid JSON yields a null document whose array is empty, so an unreadable reply gives an
    // empty listing rather than an error.
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(u"IsDir").toBool())
            continue;
        // operator[] creates the entry, so a name listed twice keeps the values of its last entry.
        TRemoteCopyRclone::TListedFile &file = files[entry.value(u"Name").toString()];
        file.Size = entry.value(u"Size").toInteger();
        file.Modified = DateTime::FromRfc3339(entry.value(u"ModTime").toString()).value_or(0.0);
    }
    return files;
}

// Keeps the listing taken before the rotation in step with each rename and delete, so the rotation asks the
// server nothing it already knows.
class TRcloneFolder final : public TRemoteFolder
{
public:
    // run executes one rclone command or throws with the given description; folder is the remote
    // folder the names live in.
    TRcloneFolder(QSet<QString> names, std::function<void(const QStringList &, const QString &)> run, QString folder)
        : FNames(std::move(names))
        , FRun(std::move(run))
        , FFolder(std::move(folder))
    {}
    // Answers only from the cached names, so it never reaches the server and cannot throw, as
    // TRemoteFolder requires.
    bool Exists(const QString &name) override { return FNames.contains(name); }
    void Rename(const QString &oldName, const QString &newName) override
    {
        FRun({QStringLiteral("moveto"), TRemoteCopyRclone::RemotePath(FFolder, oldName),
              TRemoteCopyRclone::RemotePath(FFolder, newName)},
             QStringLiteral("%1 nicht in %2 umbenennen").arg(oldName, newName));
        // The cache changes only after the command returned; a throw from FRun leaves the names as
        // they were.
        FNames.remove(oldName);
        FNames.insert(newName);
    }
    void Delete(const QString &name) override
    {
        FRun({QStringLiteral("deletefile"), TRemoteCopyRclone::RemotePath(FFolder, name)},
             QStringLiteral("%1 nicht löschen").arg(name));
        // Same rule as Rename: the name is dropped only once the delete went through.
        FNames.remove(name);
    }

private:
    QSet<QString> FNames;
    std::function<void(const QStringList &, const QString &)> FRun;
    QString FFolder;
};

} // namespace

QString TRemoteCopyRclone::RemotePath(const QString &folder, const QString &name)
{
    // A trailing slash is not doubled: "box:dir/" and "a.zip" give "box:dir/a.zip".
    if (folder.endsWith(u':') || folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

TRcloneProcess::TResult TRemoteCopyRclone::Run(const QStringList &arguments)
{
    TRcloneProcess::TResult result = FProcess.Run(arguments);
    // A password is asked for only when rclone names RCLONE_CONFIG_PASS and the run was not
    // cancelled, so a cancel never turns into a prompt.
    const bool needsPassword =
        !result.Ok && result.Error.contains(QStringLiteral("RCLONE_CONFIG_PASS")) && !FProcess.Cancelled();
    if (!needsPassword)
        return result;
    // Without a callback the password is empty, and the run gives up with the error below.
    const QString password = AskConfigPassword ? AskConfigPassword(FConfigFile) : QString();
    if (password.isEmpty())
        throw EQuarvoError(QStringLiteral("Die rclone-Konfiguration ist verschlüsselt. Ohne ihr Passwort kann das "
                                          "Backup nicht in die Cloud kopiert werden."));
    // The password stays on the process, so the retry and the commands after it no longer fail on
    // the encryption.
    FProcess.SetConfigPassword(password);
    result = FProcess.Run(arguments);
    // A reply mentioning "decrypt" in any case is taken as a wrong password. Clearing it lets the
    // next command ask again instead of reusing it.
    if (!result.Ok && result.Error.contains(QStringLiteral("decrypt"), Qt::CaseInsensitive)) {
        FProcess.SetConfigPassword({});
        throw EQuarvoError(QStringLiteral("Das Passwort der rclone-Konfiguration ist falsch."));
    }
    return result;
}

void TRemoteCopyRclone::RunOrThrow(const QStringList &arguments, const QString &what)
{
    const TRcloneProcess::TResult result = Run(arguments);
    if (result.Ok)
        return;
    // The cancel is checked first, so a stopped transfer reports the cancel instead of whatever
    // rclone printed on being stopped.
    if (FProcess.Cancelled())
        throw EQuarvoError(QStringLiteral("Die Cloud-Übertragung wurde abgebrochen."));
    // what completes the sentence after "rclone konnte", e.g. "a.zip nicht herunterladen".
    throw EQuarvoError(QStringLiteral("rclone konnte %1: %2").arg(what, result.Error));
}

QStringList TRemoteCopyRclone::ListRemotes(const QString &configFile)
{
    // Remembered so that a password prompt from Run names this file.
    FConfigFile = configFile;
    FProcess.SetConfigFile(configFile);
    const TRcloneProcess::TResult result = Run({QStringLiteral("listremotes")});
    if (!result.Ok)
        throw EQuarvoError(QStringLiteral("rclone konnte die Remotes aus %1 nicht lesen: %2")
                               .arg(ConfigName(configFile), result.Error));
    QStringList remotes;
    // One remote per line; lines are trimmed and blank ones dropped.
    for (const QByteArray &line : result.Output.split('\n'))
        if (!line.trimmed().isEmpty())
            remotes << QString::fromUtf8(line.trimmed());
    return remotes;
}

void TRemoteCopyRclone::RequireRemote(const QString &remoteFolder)
{
    // The checks go from cheapest to dearest: an empty target, then a missing configuration file,
    // and only then a call to rclone.
    if (remoteFolder.trimmed().isEmpty())
        throw EQuarvoError(QStringLiteral("Für diesen Backupsatz ist kein Cloud-Ziel (rclone-Remote) angegeben."));
    if (!FConfigFile.isEmpty() && !QFileInfo::exists(FConfigFile))
        throw EQuarvoError(QStringLiteral("Die rclone-Konfigurationsdatei \"%1\" existiert nicht.").arg(FConfigFile));
    const QString remote = RemoteName(remoteFolder);
    // Local paths and on-the-fly remotes have no name to look up and pass unchecked.
    if (remote.isEmpty())
        return;
    // listremotes prints each name with its colon, hence the appended colon. ListRemotes throws
    // its own error if the configuration cannot be read.
    if (!ListRemotes(FConfigFile).contains(remote + u':'))
        throw EQuarvoError(QStringLiteral("Der rclone-Remote \"%1\" ist in %2 nicht eingerichtet. Bitte richten Sie "
                                          "ihn mit \"rclone config\" ein.")
                               .arg(remote, ConfigName(FConfigFile)));
}

QStringList TRemoteCopyRclone::ListFiles(const QString &configFile, const QString &remoteFolder)
{
    // QMap keys come out sorted by name.
    return ListFolder(configFile, remoteFolder).keys();
}

QMap<QString, TRemoteCopyRclone::TListedFile> TRemoteCopyRclone::ListFolder(const QString &configFile,
                                                                            const QString &remoteFolder)
{
    FConfigFile = configFile;
    FProcess.SetConfigFile(configFile);
    const TRcloneProcess::TResult result =
        Run({QStringLiteral("lsjson"), QStringLiteral("--files-only"), remoteFolder});
    if (!result.Ok) {
        // rclone's own words for a remote missing from the configuration are English and vague; the set's
        // settings are the likelier fault, so that is checked first.
        if (!FProcess.Cancelled())
            RequireRemote(remoteFolder);
        throw EQuarvoError(
            QStringLiteral("rclone konnte den Ordner %1 nicht auflisten: %2").arg(remoteFolder, result.Error));
    }
    return ParseListing(result.Output);
}

void TRemoteCopyRclone::Download(const QString &configFile, const QString &remoteFolder, const QString &name,
                                 const QString &localFile)
{
    FConfigFile = configFile;
    FProcess.SetConfigFile(configFile);
    // copyto writes the single file under exactly the local name given.
    RunOrThrow({QStringLiteral("copyto"), RemotePath(remoteFolder, name), localFile},
               QStringLiteral("%1 nicht herunterladen").arg(name));
}

void TRemoteCopyRclone::Prepare(const TCustomBackupFile &set, TRunView &view)
{
    // Without this, a cancel from an earlier run would stop this one at its first command.
    FProcess.ResetCancel();
    // The view is captured by reference; commands waiting on rclone pump its events through this
    // callback.
    FProcess.ProcessMessages = [&view] { view.ProcessMessages(); };
    // Commands before the transfer show no progress.
    FProcess.OnProgress = nullptr;
    FConfigFile = set.CloudConfig();
    FProcess.SetConfigFile(FConfigFile);
    RequireRemote(set.CloudRemote());
}

void TRemoteCopyRclone::TestConnection(TCustomBackupFile &set, TRunView &view)
{
    view.SetStatusText(QStringLiteral("Cloud-Testverbindung..."));
    Prepare(set, view);
    const QString folder = set.CloudRemote();
    // A new set's folder does not exist yet; making it is harmless when it does.
    RunOrThrow({QStringLiteral("mkdir"), folder}, QStringLiteral("den Ordner %1 nicht anlegen").arg(folder));
    ListFiles(FConfigFile, folder);
    view.SetStatusText(QStringLiteral("Cloud-Testverbindung ok"));
}

QString TRemoteCopyRclone::Upload(TCustomBackupFile &set, TRunView &view, const QString &workingFile)
{
    view.SetBackupTimerEnabled(false);
    view.EnableControls(false);
    view.SetStatusText(QStringLiteral("Cloud-Verbindung..."));
    Prepare(set, view);
    const QString folder = set.CloudRemote();
    // The one listing of the folder that the rotation works against; it is not refreshed while the
    // rotation renames.
    const QStringList existing = ListFiles(FConfigFile, folder);
    TRcloneFolder remote(
        QSet<QString>(existing.begin(), existing.end()),
        [this](const QStringList &arguments, const QString &what) { RunOrThrow(arguments, what); }, folder);
    // May already rename and delete archives on the server before anything is transferred.
    const QString remoteName = NextRemoteSeriesName(remote, set);
    Transfer(workingFile, folder, remoteName, view);
    view.SetStatusText(QStringLiteral("Cloud-Übertragung erfolgreich"));
    view.SetProgressPosition(0);
    // Reached only after the transfer and the final move succeeded; any throw above leaves the
    // working file in place.
    QFile::remove(workingFile);
    // The full remote path, e.g. "box:sets/" plus the series name.
    return RemotePath(folder, remoteName);
}

void TRemoteCopyRclone::Transfer(const QString &workingFile, const QString &folder, const QString &remoteName,
                                 TRunView &view)
{
    const QString partName = remoteName + QStringLiteral(".part");
    const QLocale locale;
    view.SetStatusText(QStringLiteral("Cloud-Übertragung..."));
    view.SetProgressRange(0, 100);
    FProcess.OnProgress = [&view, &locale](qint64 done, qint64 total, double rate) {
        // done 512 of total 2048 gives 25; a total of 0 skips the division.
        if (total > 0)
            view.SetProgressPosition(int(done * 100 / total));
        view.SetStatusText(QStringLiteral("Cloud-Übertragung: %1 von %2 (%3/s)")
                               .arg(locale.formattedDataSize(done), locale.formattedDataSize(total),
                                    locale.formattedDataSize(qint64(rate))));
    };
    const auto removePart = [&] {
        FProcess.OnProgress = nullptr;
        // The cancel flag is reset so that a cancelled upload can still remove its part file.
        FProcess.ResetCancel();
        // Nothing stored, or the server gone: the name is outside the series either way.
        (void)FProcess.Run({QStringLiteral("deletefile"), RemotePath(folder, partName)});
    };
    try {
        RunOrThrow({QStringLiteral("copyto"), workingFile, RemotePath(folder, partName)},
                   QStringLiteral("%1 nicht übertragen").arg(remoteName));
        FProcess.OnProgress = nullptr;
        // A fresh listing after the copy, with the stored size compared to the local file. A
        // failed listing or a missing part counts as -1 and so never matches; 900 stored of 1000
        // reports "900 von 1000".
        const TRcloneProcess::TResult listing = Run({QStringLiteral("lsjson"), QStringLiteral("--files-only"), folder});
        const qint64 expected = QFileInfo(workingFile).size();
        const qint64 stored = listing.Ok ? ParseListing(listing.Output).value(partName, {-1, 0.0}).Size : -1;
        if (stored != expected)
            throw EQuarvoError(QStringLiteral("Die Datei %1 wurde unvollständig übertragen (%2 von %3 Bytes).")
                                   .arg(remoteName)
                                   .arg(std::max<qint64>(stored, 0))
                                   .arg(expected));
    } catch (...) {
        // Covers a cancel, an rclone error and the size check alike; the part is removed and the
        // same error rethrown.
        removePart();
        throw;
    }
    // Outside the try: if this move fails, the complete part file stays on the server under its
    // ".part" name.
    RunOrThrow({QStringLiteral("moveto"), RemotePath(folder, partName), RemotePath(folder, remoteName)},
               QStringLiteral("%1 nicht in %2 umbenennen").arg(partName, remoteName));
}
