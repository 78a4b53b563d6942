#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

class TRegistryExport;
struct TRegistryValue;

// Reads the values of one registry key below HKEY_LOCAL_MACHINE. This platform has no registry, so
// the key is taken from a registry export file (see TRegistryExport). Every read opens the key
// afresh and never creates it; a file that cannot be read, or lacks the key, reads like a machine
// without the key.
class TRegistrySave
{
public:
    TRegistrySave();
    ~TRegistrySave();
    TRegistrySave(const TRegistrySave &) = delete;
    TRegistrySave &operator=(const TRegistrySave &) = delete;

    QString KeyPath() const { return FKeyPath; }
    void SetKeyPath(const QString &path) { FKeyPath = path; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &path);

    // Whether the key can be opened.
    bool KeyExists() const;

    // Empty when the key or the value is missing; a value of a non-string type throws EQuarvoError
    // "Ungültiger Datentyp für '%s'".
    QString ReadString(const QString &name) const;
    // True when the integer value is not 0; false when missing or of another type.
    bool ReadBool(const QString &name) const;
    // The integer value; Default when missing or of another type.
    int ReadInteger(const QString &name, int defaultValue) const;
    // Copies a binary (or untyped) value of at most Size bytes over the leading bytes of Buffer and
    // returns true; otherwise Buffer stays as it was.
    bool ReadBinary(const QString &name, QByteArray &buffer, int size) const;

private:
    const TRegistryValue *Value(const QString &name) const;

    QString FKeyPath;
    QString FFileName;
    // The parsed file, parsed again whenever the file on disk changes.
    mutable std::unique_ptr<TRegistryExport> FExport;
    mutable QDateTime FParsedModified;
    mutable qint64 FParsedSize = -1;
};
