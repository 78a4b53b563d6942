#pragma once

#include <QString>

// The folder in which archives are built. Work files of a run that was killed stay behind there, each as large as
// an archive; they are removed whenever no other run is using the folder. Every user of the folder holds this
// object for as long as its work files exist.
class TZipWorkFolder
{
public:
    // Prefix of every work file in the folder.
    static const QString WorkPrefix;

    explicit TZipWorkFolder(const QString &folder);
    ~TZipWorkFolder();
    TZipWorkFolder(const TZipWorkFolder &) = delete;
    TZipWorkFolder &operator=(const TZipWorkFolder &) = delete;

    // Number of leftover files removed when the folder was taken.
    int Removed() const { return FRemoved; }

private:
    int FLock = -1;
    int FRemoved = 0;
};
