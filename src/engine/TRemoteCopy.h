#pragma once

#include <QString>

class TCustomBackupFile;
class TRunView;

// The leg of a run that keeps a set's archives on a server instead of in its destination directory.
class TRemoteCopy
{
public:
    virtual ~TRemoteCopy() = default;

    // Before the sources are collected: connect once, change to the set's directory, disconnect.
    // Throws EQuarvoError when the server cannot be reached.
    virtual void TestConnection(TCustomBackupFile &set, TRunView &view) = 0;

    // After the working archive is written and tested: choose the remote name with the rotation of the series, upload
    // the working file under it and delete the working file. Returns where the archive now lies, as the user would find
    // it (e.g. "ftp://server/sicherung/B0003.zip"). Throws EQuarvoError on failure, with the connection closed so
    // that the next run starts clean; the working file then stays, since it may be the only copy.
    virtual QString Upload(TCustomBackupFile &set, TRunView &view, const QString &workingFile) = 0;

    // Asks a transfer under way to stop; the leg then fails.
    virtual void Cancel() {}
};
