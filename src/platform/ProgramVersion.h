#pragma once

#include <QString>

// What the version resource of the program holds.
namespace ProgramVersion {

inline QString ProductName()
{
    return QStringLiteral("Quarvo Backup");
}

inline QString ProductVersion()
{
    return QStringLiteral("3.1");
}

inline QString FileVersion()
{
    return QStringLiteral("3.1.0.8");
}

} // namespace ProgramVersion
