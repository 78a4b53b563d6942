#include "engine/TBackupNaming.h"

#include "platform/EQuarvoError.h"
#include "settings/TCustomBackupFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int ParkingNumber = 9999;

bool Exists(const QString &path)
{
    return QFileInfo(path).exists();
}

} // namespace

TBackupNaming::TBackupNaming(const TCustomBackupFile &set)
    : FDirectory(set.DestDir())
    , FBaseName(set.BackupFilename())
    , FMaxCount(set.MaxCount())
{
    if (FBaseName.isEmpty())
        FBaseName = QStringLiteral("B");
    if (!FDirectory.isEmpty() && !FDirectory.endsWith(u'/'))
        FDirectory += u'/';
}

QString TBackupNaming::BackupName(int n) const
{
    if (n < 0 || n > 9999)
        throw EQuarvoError(
            QStringLiteral("Laufende Nummer \"%1\" des Dateinamens ist nicht im gültigen Bereich (0-9999)").arg(n));
    return FDirectory + FBaseName +
           QStringLiteral("%1%2%3%4.zip").arg(n / 1000).arg(n / 100 % 10).arg(n / 10 % 10).arg(n % 10);
}

QString TBackupNaming::SpanName() const
{
    return QFileInfo(BackupName(0)).fileName();
}

int TBackupNaming::FindSlot() const
{
    int i = 0;
    while (Exists(BackupName(i)) && i < FMaxCount - 1)
        ++i;
    return i;
}

void TBackupNaming::Rename(int from, int to) const
{
    const QString source = BackupName(from);
    const QString target = BackupName(to);
    if (!QFile::rename(source, target))
        throw EQuarvoError(QStringLiteral("Die Sicherung \"%1\" konnte nicht in \"%2\" umbenannt werden. "
                                          "Die Sicherungen wurden nicht weiter verändert.")
                               .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target)));
}

QString TBackupNaming::NextBackupName() const
{
    RepairParkedArchive();
    const int slot = FindSlot();
    const QString name = BackupName(slot);
    if (!Exists(name))
        return QFileInfo(name).fileName();
    const QString oldest = BackupName(0);
    const QString deleteFailed = QStringLiteral("Die älteste Sicherung \"%1\" konnte nicht gelöscht werden.");
    if (!QFileInfo(oldest).isFile())
        throw EQuarvoError(deleteFailed.arg(QDir::toNativeSeparators(oldest)));
    // The oldest is parked rather than deleted first: a run that dies between the renames leaves a series that the
    // next run puts back in order, instead of a gap that a newer archive would fill out of turn.
    if (!QFile::rename(oldest, BackupName(ParkingNumber)))
        throw EQuarvoError(deleteFailed.arg(QDir::toNativeSeparators(oldest)));
    for (int j = 1; j < FMaxCount; ++j)
        Rename(j, j - 1);
    const QString parked = BackupName(ParkingNumber);
    if (!QFile::remove(parked))
        throw EQuarvoError(deleteFailed.arg(QDir::toNativeSeparators(parked)));
    const QString newest = BackupName(FMaxCount - 1);
    // Whatever still holds the name after the rotation is never overwritten or added to.
    if (Exists(newest))
        throw EQuarvoError(QStringLiteral("Die Datei \"%1\" existiert nach dem Weiterschalten der Sicherungen noch; "
                                          "sie wird nicht überschrieben.")
                               .arg(QDir::toNativeSeparators(newest)));
    return QFileInfo(newest).fileName();
}

void TBackupNaming::RepairParkedArchive() const
{
    // A parked archive is the oldest one of a rotation that did not finish. While the series has a gap, the new
    // archive never reached its place: the rotation is undone, the archives in front of the first gap move up by one
    // and the parked one becomes number 0 again. Without a gap the new archive is in place and the parked one is
    // what the rotation had already given up.
    const QString parked = BackupName(ParkingNumber);
    if (!Exists(parked))
        return;
    int gap = 0;
    while (gap < FMaxCount && Exists(BackupName(gap)))
        ++gap;
    if (gap < FMaxCount) {
        for (int k = gap - 1; k >= 0; --k)
            Rename(k, k + 1);
        Rename(ParkingNumber, 0);
        return;
    }
    if (QFileInfo(parked).isFile() && QFile::remove(parked))
        return;
    throw EQuarvoError(QStringLiteral("Die Datei \"%1\" ist von einer unterbrochenen Sicherung übrig und kann nicht "
                                      "gelöscht werden.")
                           .arg(QDir::toNativeSeparators(parked)));
}

QString TBackupNaming::NextUpdateName() const
{
    RepairParkedArchive();
    const int slot = FindSlot();
    const QString name = BackupName(slot);
    if (!Exists(name))
        return QFileInfo(name).fileName();
    // The oldest stays parked until its updated copy is in place under the newest number (see ParkedName).
    Rename(0, ParkingNumber);
    for (int j = 1; j < FMaxCount; ++j)
        Rename(j, j - 1);
    return QFileInfo(BackupName(FMaxCount - 1)).fileName();
}

QString TBackupNaming::ParkedName() const
{
    const QString parked = BackupName(ParkingNumber);
    return Exists(parked) ? QFileInfo(parked).fileName() : QString();
}
