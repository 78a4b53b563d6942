#pragma once

#include <QString>

class TCustomBackupFile;

// Names of a set's numbered archive series (base name + four digits + ".zip" in DESTDIR) and their rotation.
// Number 0 is the oldest; number 9999 is the parking place of the update rotation.
class TBackupNaming
{
public:
    explicit TBackupNaming(const TCustomBackupFile &set);

    // Full name of number n; throws EQuarvoError for a number outside 0..9999.
    QString BackupName(int n) const;
    // Name for a new archive, deleting the oldest and moving the others down when the series is full.
    // Returns the file name only. Throws EQuarvoError when the series cannot be rotated or the name is still taken.
    QString NextBackupName() const;
    // Name of the archive to update: the oldest, rotated to the newest number when the series is full. A parked
    // archive left by an interrupted rotation is put back first. Returns the file name only. When the series was
    // rotated, the oldest waits under ParkedName() until its updated copy is in place; whoever writes that copy
    // removes the parked file afterwards.
    QString NextUpdateName() const;
    // File name of the parked archive (number 9999), or empty when there is none.
    QString ParkedName() const;
    // Puts a parked archive back: while the series has a gap the rotation is undone, otherwise the parked archive
    // (already given up by a finished rotation) is deleted. Nothing happens without a parked archive.
    void RepairParkedArchive() const;
    // The name of a spanned archive: number 0, file name only.
    QString SpanName() const;

private:
    int FindSlot() const;
    void Rename(int from, int to) const;

    QString FDirectory;
    QString FBaseName;
    int FMaxCount;
};
