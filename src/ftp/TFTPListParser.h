#pragma once

#include "ftp/TFTPListEntry.h"

#include <QStringList>

// Turns the raw lines of a LIST, NLST or MLSD reply into entries. The format is recognised from the text itself
// (Unix "ls -l", MS-DOS style of Windows servers, EPLF, MLSD/MLST facts, plain names); a line of an unknown format
// becomes an entry that carries only its name. Never throws.
class TFTPListParser
{
public:
    static TFTPListEntries Parse(const QStringList &lines);
    // One line; returns false for lines that are no entry (the "total" line of ls, blank lines).
    static bool ParseLine(const QString &line, TFTPListEntry &entry);
};
