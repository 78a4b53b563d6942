#pragma once

#include <QString>

// The advisory lock that keeps two schedulers (the desktop program and the head-less "watch") from running the
// sets of one settings file at the same time: flock on "<settings file>.lock" beside the file. The settings file
// itself cannot carry the lock, since every write replaces it by a new file. The lock ends with the process, so a
// crashed scheduler never blocks the next one.
class TSettingsLock
{
public:
    TSettingsLock() = default;
    ~TSettingsLock();
    TSettingsLock(const TSettingsLock &) = delete;
    TSettingsLock &operator=(const TSettingsLock &) = delete;

    // Holds the lock of SettingsFile, giving up one held for another file. False while another holder has it.
    // A folder where the lock file can be neither made nor opened gives true: the lock only coordinates
    // programs that can take it, and a run there could not write its settings anyway.
    bool Acquire(const QString &settingsFile);
    void Release();

    static QString LockFile(const QString &settingsFile) { return settingsFile + QStringLiteral(".lock"); }

private:
    QString FSettingsFile;
    int FHandle = -1;
};
