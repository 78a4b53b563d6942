#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// One value of a registry export: its registry type and its raw data as the registry holds it
// (a DWORD as 4 little-endian bytes; strings as their bytes, see StringData).
struct TRegistryValue
{
    enum Type : int {
        None = 0,   // REG_NONE, "hex(0):"
        String = 1, // REG_SZ, "..." or "hex(1):"
        ExpandString = 2,
        Binary = 3,
        DWord = 4,
        MultiString = 7,
        QWord = 11,
    };

    int RegType = None;
    QByteArray Data;
    // Strings written as quoted text are kept as text; in hexadecimal form they are bytes in the
    // export's string encoding (UTF-16LE for version 5 and Wine files, the ANSI code page for REGEDIT4).
    bool IsText = false;
    QString Text;
    bool Utf16 = true;
};

// The keys and values of a registry export in the text form of regedit ("REGEDIT4",
// "Windows Registry Editor Version 5.00") or of a Wine registry file ("WINE REGISTRY Version 2").
// Key paths are compared without regard to case, as the registry does.
class TRegistryExport
{
public:
    // False with a German message in Error when the bytes are no registry export.
    bool Parse(const QByteArray &bytes, QString *error = nullptr);
    bool LoadFromFile(const QString &path, QString *error = nullptr);

    // Path below HKEY_LOCAL_MACHINE, e.g. "Software\Quarvo\Quarvo Backup\1.2".
    bool HasMachineKey(const QString &path) const;
    const TRegistryValue *MachineValue(const QString &path, const QString &name) const;

    int KeyCount() const { return static_cast<int>(FKeys.size()); }

private:
    using TValues = QHash<QString, TRegistryValue>; // by lower-case value name
    QHash<QString, TValues> FKeys;                  // by lower-case full path, root spelled out
};
