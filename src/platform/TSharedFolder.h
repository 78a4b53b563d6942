#pragma once

#include <QString>

#include <sys/types.h>

// A folder that the members of one group share: owned by root and the group, mode 2770 (the setgid bit gives
// every new file the folder's group), its files 0660. Members read and write everything in it; nobody else can
// even list it. Used for the all-users settings, which hold the stored passwords of every shared set.
class TSharedFolder
{
public:
    static QString DefaultGroup() { return QStringLiteral("quarvo-backup"); }

    explicit TSharedFolder(QString folder, QString group = DefaultGroup());

    QString Folder() const { return FFolder; }
    QString Group() const { return FGroup; }

    // Whether the calling user may list, read and write the folder.
    bool Accessible() const;
    // Whether the calling user belongs to the group (which must exist).
    bool IsMember() const;

    // Gives the folder to root and the group with mode 2770, and its settings file to the group with mode 0660.
    // Only root may do this, and the group must exist. Returns false when it could not be done.
    bool Prepare(const QString &fileName) const;
    bool GroupExists() const;
    // Creates a system group (root only; the result is seen in GroupExists).
    static void CreateSystemGroup(const QString &group);
    // Gives a file just put into the folder the folder's group and mode 0660.
    static void Share(const QString &path);

    // The mode of a new file in a folder: 0660 in a folder shared by its group (setgid, no rights for others),
    // owner-only 0600 anywhere else.
    static mode_t NewFileMode(const QString &folder);

private:
    QString FFolder;
    QString FGroup;
};
