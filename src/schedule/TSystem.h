#pragma once

#include "platform/TDataFolders.h"

#include <QString>

class TShutdown;

// The few services of the operating system the program needs beyond files: its data folders, a text naming
// the system, its version texts, the process priority and shutting the computer down.
class TSystem
{
public:
    // Shutdown is borrowed; without one, ShutdownWindows always fails.
    explicit TSystem(TShutdown *shutdown = nullptr, const TDataFolders &folders = TDataFolders());

    // Set by ShutdownWindows before it asks the system; never reset.
    bool ShutdownRequested = false;

    QString UserDataDir() const { return FFolders.UserDataDir(); }
    QString CommonDataDir() const { return FFolders.CommonDataDir(); }
    const TDataFolders &DataFolders() const { return FFolders; }

    // "Linux" and the kernel release, e.g. "Linux (6.1)"; "Version nicht erkannt" when the system does not say.
    QString WindowsVersionText() const;
    static QString VersionText(const QString &systemName, const QString &release);

    // Asks the system to shut down and switch off; throws "Shutdown nicht möglich" when it refuses.
    void ShutdownWindows();

    static QString ProgramFileVersion();
    static QString ProgramProductName();
    static QString ProgramProductVersion();

    // 32 normal, 64 low, 128 high, 256 real time; any other value leaves the priority as it is.
    static void SetProcessPriority(int value);

private:
    TShutdown *FShutdown;
    TDataFolders FFolders;
};
