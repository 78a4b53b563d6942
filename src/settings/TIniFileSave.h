#pragma once

#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

class TIniFileText;

// The settings file store: binds one settings file, knows the current section, and reads and writes typed
// values. Every read sees the file as it is now (a reading is kept only while the file is provably unchanged), and
// every write rewrites it at once, atomically and durably, so there is no saving step.
class TIniFileSave
{
public:
    static const QString GlobalSection; // "_$$Globalsection%"

    TIniFileSave();
    ~TIniFileSave();

    QString FileName() const { return FFileName; }
    // Binds Path (which need not exist yet) and makes the first set section current. Empty unbinds.
    void SetFileName(const QString &path);
    QString Section() const { return FSection; }

    // On the current section. Writes are skipped while unbound.
    QString ReadString(const QString &key) const;
    void WriteString(const QString &key, const QString &value);
    bool ReadBool(const QString &key, bool defaultValue = false) const;
    void WriteBool(const QString &key, bool value);
    int ReadInteger(const QString &key, int defaultValue) const;
    void WriteInteger(const QString &key, int value);
    // Throws "Ungültiges Datumsformat in [%s]\%s" for a missing or unreadable value.
    TDateTime ReadDateTime(const QString &key) const;
    TDateTime ReadDateTime(const QString &sectionName, const QString &key) const;
    void WriteDateTime(const QString &key, TDateTime value);
    // Fills at most Size bytes of Buffer; an empty or missing value leaves it untouched.
    void ReadBinary(const QString &key, char *buffer, int size) const;
    void ReadBinary(const QString &sectionName, const QString &key, char *buffer, int size) const;
    // Size is 0 to 255.
    void WriteBinary(const QString &key, const char *buffer, int size);

    // On the global section.
    QString ReadGlobalString(const QString &key) const;
    void WriteGlobalString(const QString &key, const QString &value);
    bool ReadGlobalBool(const QString &key) const;
    void WriteGlobalBool(const QString &key, bool value);
    int ReadGlobalInteger(const QString &key, int defaultValue) const;
    void WriteGlobalInteger(const QString &key, int value);

    // On any section, for the string list and whoever reads other sets.
    QString ReadSectionString(const QString &sectionName, const QString &key) const;
    void WriteSectionString(const QString &sectionName, const QString &key, const QString &value);
    // Removing a key reports nothing, not even a failed write.
    void DeleteKey(const QString &sectionName, const QString &key);

    // Sections, the global one left out.
    int SectionCount() const;
    QString SectionName(int index) const;
    QStringList SectionNames() const;
    bool SectionExists(const QString &name) const;
    void SelectSection(const QString &name);
    void RenameSection(const QString &newName);
    void CopySection(const QString &source, const QString &dest);
    void DeleteSection();

    // Throws ""%s" ist kein gültiger Name" unless Name can be a set name: not empty, no "[", "]" or line
    // break, no blanks around it, only characters of the file's code page, and not the global section.
    static void CheckName(const QString &name);

    // The value forms of the file.
    static QString FormatDateTime(TDateTime value);
    static bool ParseDateTime(const QString &text, TDateTime *value);
    static bool ParseInteger(const QString &text, int *value);

private:
    struct TFileIdentity
    {
        dev_t Device = 0;
        ino_t Inode = 0;
        qint64 Size = -1;
        qint64 MTime = 0;
        qint64 CTime = 0;
        bool operator==(const TFileIdentity &) const = default;
    };
    // The file's current reading (shared, never changed); the same one again while the file has not changed.
    std::shared_ptr<const TIniFileText> Load() const;
    void Store(const QByteArray &bytes);
    void Write(const QString &sectionName, const QString &key, const QString &value);
    QStringList SetSections(const TIniFileText &text) const;

    QString FFileName;
    QString FSection = QStringLiteral("Default");
    mutable std::shared_ptr<const TIniFileText> FCache;
    mutable TFileIdentity FCacheIdentity;
};
