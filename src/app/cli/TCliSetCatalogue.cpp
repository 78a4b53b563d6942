/*
 * Sets up, for one set, the FTP and rclone series behind a per-set selector, a cache in the
 * record's temporary folder and the archive catalogue over them, and refreshes that catalogue
 * once; Choose then picks one archive from it. The unique_ptr members are declared so that each
 * object is destroyed before the ones it was built over.
 */
#include "app/cli/TCliSetCatalogue.h"

#include "app/cli/TCliContext.h"
#include "app/cli/TCliPasswordLine.h"
#include "app/cli/TConsole.h"
#include "engine/TRemoteCopyRclone.h"
#include "engine/restore/TArchiveCache.h"
#include "engine/restore/TArchiveCatalogue.h"
#include "engine/restore/TRemoteSeriesFTP.h"
#include "engine/restore/TRemoteSeriesRclone.h"
#include "ftp/TFTPClient.h"
#include "platform/EQuarvoError.h"
#include "settings/TBackupFile.h"

#include <QFileInfo>

TCliSetCatalogue::TCliSetCatalogue(TCliContext &context, const QString &setName)
{
    // Checked before BackupFile binds the file, so a missing settings file is reported before the
    // record is bound to it.
    if (!QFileInfo(context.SettingsFile()).isFile())
        throw EQuarvoError(QStringLiteral("Die Einstellungsdatei %1 gibt es nicht.").arg(context.SettingsFile()));
    TBackupFile &file = context.BackupFile();
    if (!file.SetExists(setName))
        throw EQuarvoError(QStringLiteral("Der Backupsatz \"%1\" existiert nicht.").arg(setName));
    file.SelectSet(setName);
    FClient = std::make_unique<TFTPClient>();
    FRemote = std::make_unique<TRemoteSeriesFTP>(*FClient);
    FCache = std::make_unique<TArchiveCache>(file.TempDir());
    FRclone = std::make_unique<TRemoteCopyRclone>();
    // The rclone configuration password is asked on the terminal; when standard input is no
    // terminal, ReadPasswordLine yields an empty string.
    FRclone->AskConfigPassword = [](const QString &) {
        return ReadPasswordLine(QStringLiteral("Passwort der rclone-Konfiguration: "));
    };
    FCloud = std::make_unique<TRemoteSeriesRclone>(*FRclone);
    FBySet = std::make_unique<TRemoteSeriesBySet>(*FRemote, *FCloud, file);
    FCatalogue = std::make_unique<TArchiveCatalogue>(file, *FCache, FBySet.get());
    FCatalogue->Refresh();
    // A non-empty RemoteError only adds a warning on standard error; the constructor still
    // completes.
    if (!FCatalogue->RemoteError().isEmpty())
        context.Console().Err() << (file.UseCloud()
                                        ? QStringLiteral("Warnung: Das Cloud-Ziel ist nicht erreichbar: %1")
                                        : QStringLiteral("Warnung: Der FTP-Server ist nicht erreichbar: %1"))
                                       .arg(FCatalogue->RemoteError())
                                << Qt::endl;
}

TCliSetCatalogue::~TCliSetCatalogue() = default;

const TArchiveInfo &TCliSetCatalogue::Choose(const QString &name, const QString &place) const
{
    const auto &archives = FCatalogue->Archives();
    if (name.isEmpty()) {
        // With no name, the first archive in Archives() at the wanted place is taken; an empty
        // place accepts every entry.
        for (const TArchiveInfo &archive : archives) {
            if (place.isEmpty() || archive.Place == place)
                return archive;
        }
        // Also thrown when archives exist but none lies at the given place.
        throw EQuarvoError(QStringLiteral("Der Satz hat keine Archive."));
    }
    const TArchiveInfo *archive = FCatalogue->Find(name, place);
    if (!archive)
        throw EQuarvoError(QStringLiteral("Das Archiv \"%1\" gibt es nicht.").arg(name));
    return *archive;
}
