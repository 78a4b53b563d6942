/*
 * Gives commands the settings file, its folder, the console and the prompts, and builds the drive
 * types and the bound record only on first request; later calls reuse them.
 */
#include "app/cli/TCliContext.h"

#include "platform/TDriveTypes.h"
#include "platform/TProcMountTable.h"
#include "settings/TBackupFile.h"

#include <QFileInfo>

TCliContext::TCliContext(const QString &settingsFile, TConsole &console, TUserPrompts &prompts, bool yes)
    : FSettingsFile(settingsFile)
    , FConsole(console)
    , FPrompts(prompts)
    , FYes(yes)
{}

TCliContext::~TCliContext() = default;

QString TCliContext::SettingsFolder() const
{
    return QFileInfo(FSettingsFile).absolutePath() + u'/';
}

const TDriveTypes &TCliContext::DriveTypes()
{
    // FDrives is built over FMounts, which is declared before it and so outlives it.
    if (!FDrives) {
        FMounts = std::make_unique<TProcMountTable>();
        FDrives = std::make_unique<TDriveTypes>(*FMounts);
    }
    return *FDrives;
}

TBackupFile &TCliContext::BackupFile()
{
    if (!FBackupFile) {
        auto file = std::make_unique<TBackupFile>();
        file->SetPrompts(&FPrompts);
        file->SetDriveTypes(&DriveTypes());
        file->SetFileName(FSettingsFile);
        // The record is stored only after SetFileName returns, so a throw leaves FBackupFile empty
        // and the next call tries again.
        FBackupFile = std::move(file);
    }
    return *FBackupFile;
}
