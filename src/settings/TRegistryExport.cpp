/*
 * Reads registry export files into a map of keys and values: Parse picks the text encoding, reads
 * the header to choose between the regedit and Wine dialects, then walks the lines, opening a key
 * at each bracketed header and storing each value line under the key opened last. Key paths go
 * through NormalisedKey, which lower-cases them and spells out an HKLM abbreviation, and value
 * names are lower-cased, so HasMachineKey and MachineValue ignore case. Later lines override
 * earlier ones: a repeated value replaces the stored one, and a "-" entry deletes a value or a key
 * with its subkeys. Lines that cannot be read are skipped rather than failing the parse.
 */
#include "settings/TRegistryExport.h"

#include "platform/Windows1252.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

namespace {

enum class TFormat { Regedit4, Regedit5, Wine };

const QString MachineRoot = QStringLiteral("hkey_local_machine");

QString DecodeText(const QByteArray &bytes)
{
    // A byte order mark decides the encoding and is cut off before decoding.
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringDecoder::Utf8)(bytes.mid(3));
    // Without a byte order mark: REGEDIT4 files are in the ANSI code page, hand-written files on this
    // platform usually UTF-8. Bytes that are valid UTF-8 are practically never meant as Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    // A single invalid sequence anywhere sends the whole file to Windows-1252.
    if (!utf8.hasError())
        return text;
    return Windows1252::Decode(bytes);
}

// Returns -1 for a non-hex character; callers test for a negative result.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads an escaped text from Pos (just behind the opening quote) up to the closing quote.
// Understands the escapes of regedit (\\ and \") and of Wine (C escapes, \xHHHH, octal).
bool ReadQuoted(const QString &line, qsizetype &pos, QChar close, QString &out)
{
    // Returns false when the line ends before Close; Out then holds what was read so far. A
    // backslash as the last character is kept as itself.
    out.clear();
    while (pos < line.size()) {
        const QChar c = line.at(pos++);
        if (c == close)
            return true;
        if (c != u'\\' || pos >= line.size()) {
            out += c;
            continue;
        }
        const QChar e = line.at(pos++);
        switch (e.unicode()) {
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        case u't':
            out += u'\t';
            break;
        case u'a':
            out += u'\a';
            break;
        case u'b':
            out += u'\b';
            break;
        case u'f':
            out += u'\f';
            break;
        case u'v':
            out += u'\v';
            break;
        case u'e':
            out += QChar(0x1B);
            break;
        case u'x': {
            int value = 0;
            int digits = 0;
            // Up to four hex digits, e.g. \x41 gives "A" and \x00e4 gives "ä"; with no digit the
            // "x" itself is kept.
            while (digits < 4 && pos < line.size() && HexDigit(line.at(pos)) >= 0) {
                value = value * 16 + HexDigit(line.at(pos++));
                ++digits;
            }
            out += digits > 0 ? QChar(static_cast<char16_t>(value)) : QChar(u'x');
            break;
        }
        default:
            // Up to three octal digits in all, e.g. \101 gives "A".
            if (e >= u'0' && e <= u'7') {
                int value = e.unicode() - u'0';
                for (int i = 0; i < 2 && pos < line.size() && line.at(pos) >= u'0' && line.at(pos) <= u'7'; ++i)
                    value = value * 8 + (line.at(pos++).unicode() - u'0');
                out += QChar(static_cast<char16_t>(value));
            } else {
                out += e;
            }
        }
    }
    return false;
}

// Comma-separated bytes of one or two hex digits each; empty parts are skipped, so a trailing
// comma is fine, e.g. "41,00, 42," gives 41 00 42. Any longer or non-hex part fails the whole
// value.
bool ParseHexBytes(QStringView text, QByteArray &out)
{
    out.clear();
    for (QStringView part : text.split(u',')) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        if (part.size() > 2)
            return false;
        int value = 0;
        for (QChar c : part) {
            const int d = HexDigit(c);
            if (d < 0)
                return false;
            value = value * 16 + d;
        }
        out.append(static_cast<char>(value));
    }
    return true;
}

// Trims, drops trailing backslashes, puts the Wine root in front for Wine files and lower-cases,
// e.g. "HKLM\Software\" becomes "hkey_local_machine\software".
QString NormalisedKey(QString path, TFormat format, const QString &wineRoot)
{
    path = path.trimmed();
    while (path.endsWith(u'\\'))
        path.chop(1);
    if (format == TFormat::Wine)
        path = wineRoot + u'\\' + path;
    QString lower = path.toLower();
    if (lower.startsWith(u"hklm\\") || lower == u"hklm")
        lower = MachineRoot + lower.mid(4);
    return lower;
}

} // namespace

// On failure Error gets a German message with the path and the reason; otherwise the whole content
// is parsed.
bool TRegistryExport::LoadFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(path, file.errorString());
        return false;
    }
    return Parse(file.readAll(), error);
}

bool TRegistryExport::Parse(const QByteArray &bytes, QString *error)
{
    // Cleared first, so a failed parse leaves no keys from an earlier one.
    FKeys.clear();
    const QStringList lines = DecodeText(bytes).split(u'\n');

    qsizetype index = 0;
    // Strips a trailing CR so CRLF and LF files read alike; the while only guards the end of the
    // list.
    auto nextLine = [&](QString &line) {
        while (index < lines.size()) {
            line = lines.at(index++);
            if (line.endsWith(u'\r'))
                line.chop(1);
            return true;
        }
        return false;
    };

    TFormat format = TFormat::Regedit5;
    QString header;
    // Skips blank lines before the header; an empty file ends with an empty header and fails
    // below.
    while (nextLine(header) && header.trimmed().isEmpty()) {
    }
    header = header.trimmed();
    // The Wine header is matched by prefix, so any version number is accepted.
    if (header == u"REGEDIT4")
        format = TFormat::Regedit4;
    else if (header == u"Windows Registry Editor Version 5.00")
        format = TFormat::Regedit5;
    else if (header.startsWith(u"WINE REGISTRY Version"))
        format = TFormat::Wine;
    else {
        if (error)
            *error = QStringLiteral("Die Datei ist kein Export der Registrierung.");
        return false;
    }

    // Wine writes keys relative to a root named in a comment; system.reg holds the machine's keys.
    QString wineRoot = MachineRoot;
    TValues *current = nullptr;
    QString line;
    while (nextLine(line)) {
        QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (format == TFormat::Wine && trimmed.startsWith(u";; All keys relative to ")) {
            // 24 is the length of the prefix just tested. The root \\Machine maps to the machine
            // root; any other root is kept below a "wine" prefix, so its keys never match machine
            // lookups.
            const QString root = trimmed.mid(24).trimmed().toLower();
            wineRoot = root == u"\\\\machine" ? MachineRoot : QStringLiteral("wine") + root;
            continue;
        }
        if (trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;

        if (trimmed.startsWith(u'[')) {
            // The last "]" ends the name, so brackets inside it survive; a header without one
            // drops the values that follow until the next header.
            const qsizetype close = trimmed.lastIndexOf(u']');
            if (close < 0) {
                current = nullptr;
                continue;
            }
            QString name = trimmed.mid(1, close - 1);
            const bool remove = name.startsWith(u'-');
            if (remove)
                name.remove(0, 1);
            if (format == TFormat::Wine) {
                QString unescaped;
                qsizetype pos = 0;
                // Wine escapes key names like its strings; U+FFFF is appended as the closing mark
                // so ReadQuoted reads to the end of the name.
                ReadQuoted(name + QChar(0xFFFF), pos, QChar(0xFFFF), unescaped);
                name = unescaped;
            }
            const QString key = NormalisedKey(name, format, wineRoot);
            if (remove) {
                // A deleted key takes its subkeys with it.
                for (auto it = FKeys.begin(); it != FKeys.end();)
                    it = it.key() == key || it.key().startsWith(key + u'\\') ? FKeys.erase(it) : std::next(it);
                current = nullptr;
            } else {
                // Creates an empty key when new; a repeated header reopens the same key and adds
                // to its values.
                current = &FKeys[key];
            }
            continue;
        }
        if (!current)
            continue;

        // Value line: "Name"=data or @=data.
        QString name;
        qsizetype pos = 0;
        // "@" is the default value; its name stays empty, so it is stored under "".
        if (trimmed.startsWith(u'@')) {
            pos = 1;
        } else if (trimmed.startsWith(u'"')) {
            pos = 1;
            if (!ReadQuoted(trimmed, pos, u'"', name))
                continue;
        } else {
            continue;
        }
        // Blanks between the name and "=" are allowed.
        while (pos < trimmed.size() && trimmed.at(pos).isSpace())
            ++pos;
        if (pos >= trimmed.size() || trimmed.at(pos) != u'=')
            continue;
        QString data = trimmed.mid(pos + 1).trimmed();
        const QString valueKey = name.toLower();

        // "-" as data deletes the value from the current key.
        if (data == u"-") {
            current->remove(valueKey);
            continue;
        }

        TRegistryValue value;
        // Records which encoding a hexadecimal string uses: ANSI for REGEDIT4, UTF-16LE otherwise.
        value.Utf16 = format != TFormat::Regedit4;
        if (data.startsWith(u'"')) {
            qsizetype p = 1;
            if (!ReadQuoted(data, p, u'"', value.Text))
                continue;
            value.RegType = TRegistryValue::String;
            value.IsText = true;
        } else if (data.startsWith(u"str(")) {
            // Wine's typed string form str(N):"...", N in hex, e.g. str(2):"%PATH%" gives type 2,
            // ExpandString.
            const qsizetype close = data.indexOf(u"):\"");
            bool ok = false;
            const int type = data.mid(4, close - 4).toInt(&ok, 16);
            qsizetype p = close + 3;
            if (close < 0 || !ok || !ReadQuoted(data, p, u'"', value.Text))
                continue;
            value.RegType = type;
            value.IsText = true;
        } else if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
            bool ok = false;
            const QString digits = data.mid(6).trimmed();
            const quint32 number = digits.toUInt(&ok, 16);
            if (!ok || digits.size() > 8)
                continue;
            value.RegType = TRegistryValue::DWord;
            value.Data.resize(4);
            for (int i = 0; i < 4; ++i)
                value.Data[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
        } else if (data.startsWith(u"hex", Qt::CaseInsensitive)) {
            // Plain "hex:" is binary; "hex(N):" carries the type in hex, e.g. "hex(b):" gives 11,
            // QWord.
            int type = TRegistryValue::Binary;
            qsizetype colon = data.indexOf(u':');
            if (colon < 0)
                continue;
            if (colon > 3) {
                const QString spec = data.mid(3, colon - 3);
                bool ok = false;
                if (!spec.startsWith(u'(') || !spec.endsWith(u')'))
                    continue;
                type = spec.mid(1, spec.size() - 2).toInt(&ok, 16);
                if (!ok)
                    continue;
            }
            QString hex = data.mid(colon + 1);
            // Long values go on over several lines, each but the last ending in a backslash.
            while (hex.trimmed().endsWith(u'\\')) {
                hex = hex.trimmed();
                hex.chop(1);
                QString more;
                if (!nextLine(more))
                    break;
                hex += more.trimmed();
            }
            if (!ParseHexBytes(hex, value.Data))
                continue;
            value.RegType = type;
        } else {
            continue;
        }
        // insert replaces an earlier value of the same name.
        current->insert(valueKey, value);
    }
    return true;
}

bool TRegistryExport::HasMachineKey(const QString &path) const
{
    // Path is relative to HKEY_LOCAL_MACHINE; normalised as version 5 so no Wine root is put in
    // front.
    return FKeys.contains(NormalisedKey(MachineRoot + u'\\' + path, TFormat::Regedit5, QString()));
}

const TRegistryValue *TRegistryExport::MachineValue(const QString &path, const QString &name) const
{
    // The result points into the stored map, so it stays valid only until the next Parse or
    // LoadFromFile. An empty Name finds the default value.
    const auto key = FKeys.constFind(NormalisedKey(MachineRoot + u'\\' + path, TFormat::Regedit5, QString()));
    if (key == FKeys.constEnd())
        return nullptr;
    const auto value = key->constFind(name.toLower());
    return value == key->constEnd() ? nullptr : &*value;
}
