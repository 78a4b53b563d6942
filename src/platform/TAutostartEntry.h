#pragma once

#include <QString>
#include <optional>

// The entry that starts the program when the user logs on: an XDG autostart file "Quarvo-Backup.desktop"
// whose Exec line is the program's path followed by its switches. The entry existing means autostart is on.
class TAutostartEntry
{
public:
    // Folder: where autostart entries live (DefaultFolder() for the real one). ProgramPath: what to start.
    TAutostartEntry(const QString &folder, const QString &programPath);
    virtual ~TAutostartEntry() = default;

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    static QString DefaultFolder();

    QString FilePath() const;
    // The Exec line, or nothing when there is no entry (or it is switched off with Hidden=true).
    virtual std::optional<QString> Command() const;
    // Writes the entry with the program's path followed by Switches. Throws "In %s kann nicht geschrieben werden".
    virtual void Write(const QString &switches);
    // Removes the entry; a missing one is fine. Throws when it stays.
    virtual void Remove();

    // Whether the command's arguments after the program carry Switch (as part of any argument).
    static bool HasSwitch(const QString &command, const QString &sw);

private:
    QString FFolder;
    QString FProgramPath;
};
