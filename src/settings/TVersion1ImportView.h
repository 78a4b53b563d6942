#pragma once

#include <QString>

// What the import of version-1 settings needs from the window it runs in: the file to read, the
// source list, the two check boxes whose handlers write their settings, and the refresh.
class TVersion1ImportView
{
public:
    virtual ~TVersion1ImportView() = default;

    // The registry export to read; empty when the user cancels.
    virtual QString AskRegistryFile() = 0;
    // Empties the source list without writing to the record.
    virtual void ClearSources() = 0;
    // Appends one source and writes the whole list to the current set's Sources.
    virtual void AddSource(const QString &path) = 0;
    // Sets the check boxes; where that changes a box, its handler writes the setting.
    virtual void SetBackupQueryChecked(bool checked) = 0;
    virtual void SetIncludeRecyclerChecked(bool checked) = 0;
    // Sets the autostart check mark again from the autostart entry.
    virtual void RefreshAutostart() {}
    virtual void UpdateControls() {}
};
