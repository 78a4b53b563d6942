#pragma once

#include "engine/TRemoteCopy.h"

// Hands each run's remote leg to the FTP copy or the rclone copy, as the set says. Both are borrowed; a missing one
// makes sets of its kind fail with a plain message.
class TRemoteCopyBySet final : public TRemoteCopy
{
public:
    TRemoteCopyBySet(TRemoteCopy *ftp, TRemoteCopy *cloud)
        : FFtp(ftp)
        , FCloud(cloud)
    {}

    void TestConnection(TCustomBackupFile &set, TRunView &view) override;
    QString Upload(TCustomBackupFile &set, TRunView &view, const QString &workingFile) override;
    void Cancel() override;

private:
    TRemoteCopy &For(const TCustomBackupFile &set);

    TRemoteCopy *FFtp;
    TRemoteCopy *FCloud;
    TRemoteCopy *FActive = nullptr;
};
