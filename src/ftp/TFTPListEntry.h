#pragma once

#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

enum class TFTPItemType { ditFile, ditDirectory, ditSymbolicLink, ditOther };

// One entry of a parsed directory listing. Fields a listing format does not carry stay empty (or 0).
struct TFTPListEntry
{
    QString Name;
    TFTPItemType ItemType = TFTPItemType::ditFile;
    qint64 Size = 0;
    TDateTime Modified = 0.0; // 0 when the listing gives no date
    QString Owner;
    QString Group;
    // The rwx triplets of owner, group and others ("rw-", "r--", ...), for Unix-style listings.
    QString OwnerPermissions;
    QString GroupPermissions;
    QString OtherPermissions;
    // For symbolic links, where the listing names it.
    QString LinkTarget;
};

using TFTPListEntries = std::vector<TFTPListEntry>;
