/*
 * Parses the bytes of a settings file once into line records (byte offsets of content, name and
 * value) and section records (header line, end line, last key line), then answers lookups and
 * builds edited files by splicing new bytes between untouched ranges of the original. Names
 * compare case-insensitively and the first of equal section or key names is the one every lookup
 * and edit uses. Text is encoded and decoded as Windows-1252, and every line this code adds ends
 * in CRLF whatever the existing lines use.
 */
#include "settings/TIniFileText.h"

#include "platform/Windows1252.h"

#include <cstring>

namespace {

const QByteArray LineBreak = QByteArrayLiteral("\r\n");

// Only space and tab are trimmed around names and values.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray Encoded(const QString &text)
{
    return Windows1252::Encode(text);
}

// Written without blanks: "key=value" plus CRLF.
QByteArray EntryLine(const QString &key, const QString &value)
{
    return Encoded(key) + '=' + Encoded(value) + LineBreak;
}

} // namespace

TIniFileText::TIniFileText(QByteArray bytes)
    : FBytes(std::move(bytes))
{
    Parse();
}

void TIniFileText::Parse()
{
    const char *b = FBytes.constData();
    const qsizetype size = FBytes.size();
    qsizetype pos = 0;
    while (pos < size) {
        Line line;
        line.Begin = pos;
        // A last line without LF runs to the end of the bytes and its Next is the size.
        const void *nl = std::memchr(b + pos, '\n', static_cast<size_t>(size - pos));
        const qsizetype lf = nl ? static_cast<const char *>(nl) - b : size;
        line.Next = nl ? lf + 1 : size;
        // A CR just before the LF is left out of the content: for "a=b\r\n" at 0, lf is 4, Next 5
        // and End 3. The lf > pos test keeps an empty line from looking one byte back.
        line.End = (lf > pos && b[lf - 1] == '\r') ? lf - 1 : lf;

        qsizetype s = pos;
        while (s < line.End && IsBlank(b[s]))
            ++s;
        // A header needs "[" as first non-blank and a "]" later on the line; the name ends at the
        // first "]" and anything after it is ignored. Without "]", a line such as "[a=b" becomes a
        // key line with key "[a".
        if (s < line.End && b[s] == '[') {
            const void *close = std::memchr(b + s + 1, ']', static_cast<size_t>(line.End - s - 1));
            if (close) {
                line.Type = Kind::Header;
                line.NameBegin = s + 1;
                line.NameEnd = static_cast<const char *>(close) - b;
            }
        }
        if (line.Type == Kind::Other) {
            // Only the first "=" splits, so "k=a=b" has key "k" and value "a=b".
            const void *eq = std::memchr(b + s, '=', static_cast<size_t>(line.End - s));
            if (eq) {
                line.Type = Kind::Entry;
                line.NameBegin = s;
                line.NameEnd = static_cast<const char *>(eq) - b;
                line.ValueBegin = line.NameEnd + 1;
                line.ValueEnd = line.End;
            }
        }
        // Blanks around names and values do not count, as in every initialization file.
        while (line.NameEnd > line.NameBegin && IsBlank(b[line.NameEnd - 1]))
            --line.NameEnd;
        while (line.NameBegin < line.NameEnd && IsBlank(b[line.NameBegin]))
            ++line.NameBegin;
        while (line.ValueBegin < line.ValueEnd && IsBlank(b[line.ValueBegin]))
            ++line.ValueBegin;
        while (line.ValueEnd > line.ValueBegin && IsBlank(b[line.ValueEnd - 1]))
            --line.ValueEnd;
        // A line like "=x" has an empty key and is kept as plain text.
        if (line.Type == Kind::Entry && line.NameBegin == line.NameEnd)
            line.Type = Kind::Other;

        const int index = static_cast<int>(FLines.size());
        // A header closes the previous section at its own line. Key lines before the first header
        // belong to no section and no lookup sees them. The new section's End is provisional until
        // the next header or the end of the loop.
        if (line.Type == Kind::Header) {
            if (!FSections.empty())
                FSections.back().End = index;
            FSections.push_back({Text(line.NameBegin, line.NameEnd), index, index + 1, -1});
        } else if (line.Type == Kind::Entry && !FSections.empty()) {
            FSections.back().LastKey = index;
        }
        FLines.push_back(line);
        pos = line.Next;
    }
    if (!FSections.empty())
        FSections.back().End = static_cast<int>(FLines.size());
}

QString TIniFileText::Text(qsizetype begin, qsizetype end) const
{
    return Windows1252::Decode(QByteArrayView(FBytes.constData() + begin, end - begin));
}

// Only the first section of a name is returned, so later sections with an equal name are never
// read or edited.
int TIniFileText::FindSection(const QString &name) const
{
    for (std::size_t i = 0; i < FSections.size(); ++i) {
        if (FSections[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int TIniFileText::FindKey(const Section &section, const QString &key) const
{
    for (int i = section.Header + 1; i < section.End; ++i) {
        const Line &line = FLines[static_cast<std::size_t>(i)];
        // Comparing the name's byte count with the key's length first rejects most lines without
        // decoding them.
        if (line.Type == Kind::Entry && line.NameEnd - line.NameBegin == key.size() &&
            Text(line.NameBegin, line.NameEnd).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList TIniFileText::SectionNames() const
{
    QStringList names;
    for (const Section &section : FSections) {
        bool seen = false;
        for (const QString &name : std::as_const(names))
            seen = seen || name.compare(section.Name, Qt::CaseInsensitive) == 0;
        if (!seen)
            names.append(section.Name);
    }
    return names;
}

bool TIniFileText::HasSection(const QString &name) const
{
    return FindSection(name) >= 0;
}

// Only the first section of that name counts: a later equal-named section with keys does not make
// this true.
bool TIniFileText::HasKeys(const QString &name) const
{
    const int s = FindSection(name);
    return s >= 0 && FSections[static_cast<std::size_t>(s)].LastKey >= 0;
}

QList<TIniFileText::Entry> TIniFileText::Entries(const QString &section) const
{
    QList<Entry> entries;
    const int s = FindSection(section);
    if (s < 0)
        return entries;
    const Section &sec = FSections[static_cast<std::size_t>(s)];
    for (int i = sec.Header + 1; i < sec.End; ++i) {
        const Line &line = FLines[static_cast<std::size_t>(i)];
        if (line.Type != Kind::Entry)
            continue;
        const QString key = Text(line.NameBegin, line.NameEnd);
        bool seen = false;
        for (const Entry &e : std::as_const(entries))
            seen = seen || e.Key.compare(key, Qt::CaseInsensitive) == 0;
        // The first line of a key wins, matching the line FindKey and Find use.
        if (!seen)
            entries.append({key, Text(line.ValueBegin, line.ValueEnd)});
    }
    return entries;
}

bool TIniFileText::Find(const QString &section, const QString &key, QString *value) const
{
    const int s = FindSection(section);
    if (s < 0)
        return false;
    const int k = FindKey(FSections[static_cast<std::size_t>(s)], key);
    if (k < 0)
        return false;
    const Line &line = FLines[static_cast<std::size_t>(k)];
    *value = Text(line.ValueBegin, line.ValueEnd);
    return true;
}

QByteArray TIniFileText::PrefixEndingLine(qsizetype pos) const
{
    QByteArray prefix = FBytes.left(pos);
    // Appended text thus starts on its own line; for "a=b" without a final break the prefix
    // becomes "a=b\r\n". An empty file stays empty, so no blank first line is made.
    if (!prefix.isEmpty() && !prefix.endsWith('\n'))
        prefix += LineBreak;
    return prefix;
}

QByteArray TIniFileText::WithValue(const QString &section, const QString &key, const QString &value) const
{
    const int s = FindSection(section);
    // A missing section is appended at the end of the file with its header and the one entry.
    if (s < 0) {
        QByteArray result = PrefixEndingLine(FBytes.size());
        result += '[' + Encoded(section) + ']' + LineBreak + EntryLine(key, value);
        return result;
    }
    const Section &sec = FSections[static_cast<std::size_t>(s)];
    const int k = FindKey(sec, key);
    if (k >= 0) {
        // The value changes where it stands; the key keeps its spelling.
        const Line &line = FLines[static_cast<std::size_t>(k)];
        QByteArray result;
        result.reserve(FBytes.size() + value.size());
        // Only the trimmed value bytes are replaced, so "k = old  \r\n" becomes "k = new  \r\n"
        // with blanks and break kept.
        result += QByteArrayView(FBytes.constData(), line.ValueBegin);
        result += Encoded(value);
        result += QByteArrayView(FBytes.constData() + line.ValueEnd, FBytes.size() - line.ValueEnd);
        return result;
    }
    // A new key follows the last key of its section (or its header).
    const Line &after = FLines[static_cast<std::size_t>(sec.LastKey >= 0 ? sec.LastKey : sec.Header)];
    // Inserting at the line's Next keeps lines after the last key, such as comments, after the new
    // one: "[S]\r\nx=1\r\n;c\r\n" gains "y=2\r\n" before ";c". PrefixEndingLine supplies the break
    // when that line ends the file without one.
    QByteArray result = PrefixEndingLine(after.Next);
    result += EntryLine(key, value);
    result += QByteArrayView(FBytes.constData() + after.Next, FBytes.size() - after.Next);
    return result;
}

QByteArray TIniFileText::WithoutKey(const QString &section, const QString &key) const
{
    const int s = FindSection(section);
    const int k = s < 0 ? -1 : FindKey(FSections[static_cast<std::size_t>(s)], key);
    if (k < 0)
        return FBytes;
    const Line &line = FLines[static_cast<std::size_t>(k)];
    // The whole line, break included, goes; a later line with the same key then becomes the one
    // that lookups find.
    QByteArray result = FBytes.left(line.Begin);
    result += QByteArrayView(FBytes.constData() + line.Next, FBytes.size() - line.Next);
    return result;
}

QByteArray TIniFileText::WithoutSection(const QString &section) const
{
    const int s = FindSection(section);
    if (s < 0)
        return FBytes;
    const Section &sec = FSections[static_cast<std::size_t>(s)];
    // Everything from the header up to the next header goes, including comments and stray lines in
    // between.
    const qsizetype begin = FLines[static_cast<std::size_t>(sec.Header)].Begin;
    const qsizetype end =
        sec.End < static_cast<int>(FLines.size()) ? FLines[static_cast<std::size_t>(sec.End)].Begin : FBytes.size();
    QByteArray result = FBytes.left(begin);
    result += QByteArrayView(FBytes.constData() + end, FBytes.size() - end);
    return result;
}

QByteArray TIniFileText::WithSectionHeader(const QString &section, const QString &newName) const
{
    const int s = FindSection(section);
    if (s < 0)
        return FBytes;
    const Line &line = FLines[static_cast<std::size_t>(FSections[static_cast<std::size_t>(s)].Header)];
    // Only the trimmed name is replaced, so "[ Old ]" becomes "[ New ]" with brackets and blanks
    // kept.
    QByteArray result = FBytes.left(line.NameBegin);
    result += Encoded(newName);
    result += QByteArrayView(FBytes.constData() + line.NameEnd, FBytes.size() - line.NameEnd);
    return result;
}

QByteArray TIniFileText::WithNewSection(const QString &newName, const QList<Entry> &entries,
                                        const QString &remove) const
{
    TIniFileText base(remove.isEmpty() ? FBytes : WithoutSection(remove));
    // With no entries only the removal of Remove happens and no header is added.
    if (entries.isEmpty())
        return base.FBytes;
    // A header of that name without keys would hide the new section behind it.
    while (base.HasSection(newName))
        base = TIniFileText(base.WithoutSection(newName));
    QByteArray result = base.PrefixEndingLine(base.FBytes.size());
    result += '[' + Encoded(newName) + ']' + LineBreak;
    for (const Entry &e : entries)
        result += EntryLine(e.Key, e.Value);
    return result;
}
