/*
 * Forwards each remote step to the FTP copy or the cloud copy chosen by the set, and remembers the
 * choice so Cancel reaches the copy in use.
 */
#include "engine/TRemoteCopyBySet.h"

#include "platform/EQuarvoError.h"
#include "settings/TCustomBackupFile.h"

TRemoteCopy &TRemoteCopyBySet::For(const TCustomBackupFile &set)
{
    // The copy is chosen again on every call, so one instance serves sets of both kinds in turn; a
    // missing copy throws before anything runs.
    FActive = set.UseCloud() ? FCloud : FFtp;
    if (!FActive)
        throw EQuarvoError(set.UseCloud() ? QStringLiteral("Die Sicherung in die Cloud ist in dieser Programmversion "
                                                           "nicht verfügbar. Bitte wählen Sie ein Zielverzeichnis.")
                                          : QStringLiteral("Die Sicherung auf einen FTP-Server ist in dieser "
                                                           "Programmversion nicht verfügbar. Bitte wählen Sie ein "
                                                           "Zielverzeichnis."));
    return *FActive;
}

void TRemoteCopyBySet::TestConnection(TCustomBackupFile &set, TRunView &view)
{
    For(set).TestConnection(set, view);
}

QString TRemoteCopyBySet::Upload(TCustomBackupFile &set, TRunView &view, const QString &workingFile)
{
    return For(set).Upload(set, view, workingFile);
}

void TRemoteCopyBySet::Cancel()
{
    // Before any run FActive is null, and Cancel does nothing.
    if (FActive)
        FActive->Cancel();
}
