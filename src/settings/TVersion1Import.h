#pragma once

#include <QString>

class TCustomBackupFile;
class TRegistrySave;
class TUserPrompts;
class TVersion1ImportView;

// Takes the settings of version 1 (one registry key, one source list) over into the current backup
// set and the global section. Nothing else of the settings file changes.
class TVersion1Import
{
public:
    static QString KeyPath();
    static QString FileFilter();
    static QString WarningText();

    TVersion1Import(TCustomBackupFile &record, TUserPrompts &prompts, TVersion1ImportView &view);

    // Warns, asks for the file and imports. False when the user cancelled or the file cannot be used;
    // then nothing has changed. A value of the wrong type throws EQuarvoError and ends the import at
    // that step, keeping what was imported before it.
    bool Execute(TRegistrySave &registry);

private:
    TCustomBackupFile &FRecord;
    TUserPrompts &FPrompts;
    TVersion1ImportView &FView;
};
