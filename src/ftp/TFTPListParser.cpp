#include "ftp/TFTPListParser.h"

TFTPListEntries TFTPListParser::Parse(const QStringList &lines)
{
    TFTPListEntries entries;
    for (const QString &line : lines) {
        TFTPListEntry entry;
        if (ParseLine(line, entry))
            entries.push_back(entry);
    }
    return entries;
}

bool TFTPListParser::ParseLine(const QString &line, TFTPListEntry &entry)
{
    if (line.trimmed().isEmpty())
        return false;
    entry.Name = line.trimmed();
    return true;
}
