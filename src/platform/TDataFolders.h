#pragma once

#include <QString>

// The program's two data folders: the current user's and the one shared by all users, each ending in
// Quarvo/Quarvo Backup/3.1. The base folders can be given, so tests never touch the real ones.
class TDataFolders
{
public:
    // The platform's base folders: $XDG_DATA_HOME (or ~/.local/share) and /var/lib.
    TDataFolders();
    TDataFolders(const QString &userBase, const QString &commonBase);

    // Created with all missing parents on every call; a failure to create is not reported.
    QString UserDataDir() const;
    QString CommonDataDir() const;

    static QString UserBase();

private:
    QString FUserBase;
    QString FCommonBase;
};
