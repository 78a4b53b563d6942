#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// One reading of the settings file: its bytes and where its sections and keys stand, found in a single
// pass. Edits give the new bytes of the whole file; lines they do not touch keep their bytes exactly,
// whatever they hold (comments, lines without "=", stray text), so a rewrite never loses anything else.
class TIniFileText
{
public:
    struct Entry
    {
        QString Key;
        QString Value;
    };

    explicit TIniFileText(QByteArray bytes = {});

    const QByteArray &Bytes() const { return FBytes; }

    // Section names in file order, each name once (the first of equal names counts), with or without keys.
    QStringList SectionNames() const;
    bool HasSection(const QString &name) const;
    bool HasKeys(const QString &name) const;
    // The section's key lines in file order, each key once (the first of equal keys counts).
    QList<Entry> Entries(const QString &section) const;
    // False when the section or the key is missing.
    bool Find(const QString &section, const QString &key, QString *value) const;

    // The bytes after the edit.
    QByteArray WithValue(const QString &section, const QString &key, const QString &value) const;
    QByteArray WithoutKey(const QString &section, const QString &key) const;
    QByteArray WithoutSection(const QString &section) const;
    // Only the header line changes; the section keeps its place and its lines.
    QByteArray WithSectionHeader(const QString &section, const QString &newName) const;
    // Appends a section NewName with the given entries and removes Remove (may be empty) in the same rewrite.
    QByteArray WithNewSection(const QString &newName, const QList<Entry> &entries, const QString &remove) const;

private:
    enum class Kind { Other, Header, Entry };
    struct Line
    {
        qsizetype Begin = 0;                    // first byte
        qsizetype End = 0;                      // end of the content, before the line break
        qsizetype Next = 0;                     // first byte of the next line
        qsizetype NameBegin = 0, NameEnd = 0;   // section name or key
        qsizetype ValueBegin = 0, ValueEnd = 0; // value of a key line
        Kind Type = Kind::Other;
    };
    struct Section
    {
        QString Name;
        int Header = 0;   // line of "[Name]"
        int End = 0;      // first line after the section
        int LastKey = -1; // last key line, -1 if none
    };

    void Parse();
    int FindSection(const QString &name) const;
    int FindKey(const Section &section, const QString &key) const;
    QString Text(qsizetype begin, qsizetype end) const;
    // Bytes up to Pos, ending with a line break if there are any.
    QByteArray PrefixEndingLine(qsizetype pos) const;

    QByteArray FBytes;
    std::vector<Line> FLines;
    std::vector<Section> FSections;
};
