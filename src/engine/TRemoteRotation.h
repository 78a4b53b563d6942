#pragma once

#include <QString>

class TCustomBackupFile;

// The few file operations a server offers that the rotation of a remote series needs. Each throws EQuarvoError
// when the server refuses.
class TRemoteFolder
{
public:
    virtual ~TRemoteFolder() = default;
    // Never throws: a name that cannot be checked counts as missing.
    virtual bool Exists(const QString &name) = 0;
    virtual void Rename(const QString &oldName, const QString &newName) = 0;
    virtual void Delete(const QString &name) = 0;
};

// Chooses the remote name for a new archive of the set's numbered series and makes room for it in the folder;
// returns the bare file name.
QString NextRemoteSeriesName(TRemoteFolder &folder, const TCustomBackupFile &set);
