/*
 * Reads and writes an INI-style settings file in Windows-1252 through TIniFileText, with one
 * current section (FSection) for set values and a global section for program-wide ones. Every read
 * goes through Load, which returns the parsed text and reuses an earlier parse while the file's
 * identity is unchanged. Every change loads the text, builds new bytes from it and replaces the
 * file through TAtomicFile. Values and section names are checked before anything is written. The
 * section operations move FSection and keep at least one set in the file.
 */
#include "settings/TIniFileSave.h"

#include "platform/EQuarvoError.h"
#include "platform/TAtomicFile.h"
#include "platform/Windows1252.h"
#include "settings/TIniFileText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <sys/stat.h>

// Program-wide values live here; it is matched in any letter case, never listed as a set, and
// refused as a set name by CheckName.
const QString TIniFileSave::GlobalSection = QStringLiteral("_$$Globalsection%");

namespace {

QString NativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString Shortened(const QString &text)
{
    // A value of 100 characters shows as its first 57 plus "...", 60 in all; values of up to 60
    // characters show whole.
    return text.size() > 60 ? text.left(57) + u"..." : text;
}

// A value must fit on one line of the file and in its code page; anything else would be stored wrongly.
void CheckValue(const QString &value)
{
    for (const QChar c : value) {
        if (c == u'\0' || c == u'\r' || c == u'\n')
            throw EQuarvoError(QStringLiteral("\"%1\" enthält einen Zeilenumbruch oder ein Steuerzeichen, das in der "
                                              "Einstellungsdatei nicht gespeichert werden kann")
                                   .arg(Shortened(value)));
    }
    // A non-negative result is the index of the first character outside Windows-1252; for a
    // surrogate pair the message shows both halves, so the whole character appears.
    const qsizetype bad = Windows1252::FirstUnencodable(value);
    if (bad >= 0)
        throw EQuarvoError(QStringLiteral("\"%1\" enthält das Zeichen \"%2\", das in der Einstellungsdatei "
                                          "(Windows-1252) nicht gespeichert werden kann")
                               .arg(Shortened(value), value.mid(bad, value[bad].isHighSurrogate() ? 2 : 1)));
}

// Only digits and upper-case A to F count, matching the upper-case text WriteBinary writes; lower
// case reads as invalid.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

TIniFileSave::TIniFileSave() = default;
TIniFileSave::~TIniFileSave() = default;

std::shared_ptr<const TIniFileText> TIniFileSave::Load() const
{
    // One shared empty text serves both an unbound record and a missing file, so callers never get
    // a null pointer.
    static const auto empty = std::make_shared<const TIniFileText>();
    if (FFileName.isEmpty())
        return empty;
    QFile file(FFileName);
    if (!file.exists()) {
        FCache.reset();
        return empty;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw EQuarvoError(QStringLiteral("Die Datei %1 kann nicht gelesen werden").arg(NativePath(FFileName)));
    // The reading is kept while the file stays the same file with the same size and times; anyone who writes it
    // changes one of them. A file changed within the last two seconds is read afresh each time, because another
    // change within the same tick of the file system's clock would not show.
    struct stat st;
    // If fstat fails, the identity holds zeros and size -1, and the cache is neither used nor
    // kept.
    const bool known = ::fstat(file.handle(), &st) == 0;
    const TFileIdentity identity{known ? st.st_dev : 0, known ? st.st_ino : 0, known ? st.st_size : -1,
                                 known ? st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec : 0,
                                 known ? st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec : 0};
    if (known && FCache && identity == FCacheIdentity)
        return FCache;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EQuarvoError(QStringLiteral("Die Datei %1 kann nicht gelesen werden").arg(NativePath(FFileName)));
    // Text of another encoding, or no text at all, would be misread and then damaged by the next write.
    const bool unicodeMark =
        bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (unicodeMark || std::memchr(bytes.constData(), '\0', static_cast<size_t>(bytes.size())))
        throw EQuarvoError(QStringLiteral("Die Datei %1 ist keine Einstellungsdatei (Text in Windows-1252)")
                               .arg(NativePath(FFileName)));
    auto text = std::make_shared<const TIniFileText>(std::move(bytes));
    const qint64 now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The later of the modification and change times decides: a file touched 1.5 s ago is re-read
    // on every call, one touched 3 s ago is cached.
    const bool settled = known && now - std::max(identity.MTime, identity.CTime) > 2000000000LL;
    FCache = settled ? text : nullptr;
    // The identity is recorded even when FCache stays null, so an unsettled file is still read
    // afresh next time.
    FCacheIdentity = identity;
    return text;
}

void TIniFileSave::Store(const QByteArray &bytes)
{
    if (!TAtomicFile::Write(FFileName, bytes))
        throw EQuarvoError(QStringLiteral("In %1 kann nicht geschrieben werden").arg(NativePath(FFileName)));
}

void TIniFileSave::Write(const QString &sectionName, const QString &key, const QString &value)
{
    // An unbound record drops writes silently, just as its reads see the empty text.
    if (FFileName.isEmpty())
        return;
    // The value is checked before the file is loaded, so a value that cannot be stored never
    // reaches the file.
    CheckValue(value);
    const auto text = Load();
    QString old;
    // Writing a value equal to the stored one leaves the file as it is.
    if (text->Find(sectionName, key, &old) && old == value)
        return;
    Store(text->WithValue(sectionName, key, value));
}

QStringList TIniFileSave::SetSections(const TIniFileText &text) const
{
    QStringList names;
    for (const QString &name : text.SectionNames()) {
        // A section counts as a set only while it has keys; an empty header is not a set.
        if (name.compare(GlobalSection, Qt::CaseInsensitive) != 0 && text.HasKeys(name))
            names.append(name);
    }
    return names;
}

void TIniFileSave::SetFileName(const QString &path)
{
    if (path == FFileName)
        return;
    FFileName = path;
    if (path.isEmpty())
        return;
    try {
        const QStringList names = SetSections(*Load());
        // A file without sets keeps the current section name; otherwise the first set in the file
        // becomes current.
        if (!names.isEmpty())
            FSection = names.first();
    } catch (const EQuarvoError &) {
        // An unreadable file still binds; the first read or write names the problem.
    }
}

QString TIniFileSave::ReadSectionString(const QString &sectionName, const QString &key) const
{
    QString value;
    Load()->Find(sectionName, key, &value);
    return value;
}

void TIniFileSave::WriteSectionString(const QString &sectionName, const QString &key, const QString &value)
{
    Write(sectionName, key, value);
}

void TIniFileSave::DeleteKey(const QString &sectionName, const QString &key)
{
    if (FFileName.isEmpty())
        return;
    // Read errors are swallowed, and a failed atomic write leaves the key in place without any
    // error.
    try {
        const auto text = Load();
        QString old;
        if (text->Find(sectionName, key, &old))
            TAtomicFile::Write(FFileName, text->WithoutKey(sectionName, key));
    } catch (const EQuarvoError &) {
    }
}

QString TIniFileSave::ReadString(const QString &key) const
{
    return ReadSectionString(FSection, key);
}

void TIniFileSave::WriteString(const QString &key, const QString &value)
{
    Write(FSection, key, value);
}

bool TIniFileSave::ParseInteger(const QString &text, int *value)
{
    bool ok = false;
    qint64 v = 0;
    // Hex needs "0x" or "0X" and at least one digit; "0x" alone goes to the decimal branch and
    // fails there.
    if (text.size() > 2 && (text.startsWith(u"0x") || text.startsWith(u"0X"))) {
        const QStringView digits = QStringView(text).mid(2);
        if (digits.size() > 8 || digits.startsWith(u'+') || digits.startsWith(u'-'))
            return false;
        // Up to eight hex digits are taken as an unsigned 32-bit value and reinterpreted as
        // signed: "0xFFFFFFFF" gives -1.
        v = static_cast<qint32>(static_cast<quint32>(digits.toUInt(&ok, 16)));
    } else {
        v = text.toLongLong(&ok, 10);
        // "3000000000" parses as a 64-bit number but is refused here, being above the largest
        // 32-bit int.
        ok = ok && v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    }
    // A space anywhere refuses the text; *value is written only on success.
    if (!ok || text.contains(u' '))
        return false;
    *value = static_cast<int>(v);
    return true;
}

int TIniFileSave::ReadInteger(const QString &key, int defaultValue) const
{
    int value = defaultValue;
    return ParseInteger(ReadString(key), &value) ? value : defaultValue;
}

void TIniFileSave::WriteInteger(const QString &key, int value)
{
    WriteString(key, QString::number(value));
}

bool TIniFileSave::ReadBool(const QString &key, bool defaultValue) const
{
    // Any non-zero integer reads as true; a missing or malformed value gives the default.
    return ReadInteger(key, defaultValue ? 1 : 0) != 0;
}

void TIniFileSave::WriteBool(const QString &key, bool value)
{
    WriteString(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString TIniFileSave::FormatDateTime(TDateTime value)
{
    return DateTime::FormatTimestamp(value);
}

bool TIniFileSave::ParseDateTime(const QString &text, TDateTime *value)
{
    // Day.month.four-digit year, optionally followed by spaces and hour:minute with optional
    // seconds; absent time parts read as 0.
    static const QRegularExpression layout(
        QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})(?: +(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const QRegularExpressionMatch m = layout.match(text);
    if (!m.hasMatch())
        return false;
    const QDate date(m.capturedView(3).toInt(), m.capturedView(2).toInt(), m.capturedView(1).toInt());
    const int hour = m.capturedView(4).toInt();
    const int minute = m.capturedView(5).toInt();
    const int second = m.capturedView(6).toInt();
    // QDate refuses impossible days, such as the 31st of a 30-day month.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return false;
    *value = DateTime::FromQDate(date) + DateTime::EncodeTime(hour, minute, second);
    return true;
}

TDateTime TIniFileSave::ReadDateTime(const QString &key) const
{
    return ReadDateTime(FSection, key);
}

TDateTime TIniFileSave::ReadDateTime(const QString &sectionName, const QString &key) const
{
    TDateTime value = 0;
    // An empty or missing value fails the pattern as well, so this throws rather than returning 0.
    if (!ParseDateTime(ReadSectionString(sectionName, key), &value))
        throw EQuarvoError(QStringLiteral("Ungültiges Datumsformat in [%1]\\%2").arg(sectionName, key));
    return value;
}

void TIniFileSave::WriteDateTime(const QString &key, TDateTime value)
{
    WriteString(key, FormatDateTime(value));
}

void TIniFileSave::ReadBinary(const QString &key, char *buffer, int size) const
{
    ReadBinary(FSection, key, buffer, size);
}

void TIniFileSave::ReadBinary(const QString &sectionName, const QString &key, char *buffer, int size) const
{
    const QString text = ReadSectionString(sectionName, key);
    if (text.isEmpty())
        return;
    // A pair missing at the end reads as 00, a single last digit d as 0d.
    const auto pair = [&](qsizetype at) {
        const int high = at < text.size() ? HexDigit(text[at]) : 0;
        const int low = at + 1 < text.size() ? HexDigit(text[at + 1]) : (at < text.size() ? high : 0);
        // With a single last digit, high and low are the same digit and low is returned, so a
        // trailing 7 reads as 07.
        const bool single = at + 1 == text.size();
        if (high < 0 || low < 0)
            throw EQuarvoError(QStringLiteral("Ungültiger Binärwert in [%1]\\%2").arg(sectionName, key));
        return single || at >= text.size() ? low : high * 16 + low;
    };
    const int count = pair(0);
    // At most size bytes are written; stored bytes beyond size are ignored, and buffer bytes past
    // count stay untouched.
    for (int i = 0; i < count && i < size; ++i)
        buffer[i] = static_cast<char>(pair(2 + 2 * i));
}

void TIniFileSave::WriteBinary(const QString &key, const char *buffer, int size)
{
    // The count is stored in one byte, hence 0 to 255.
    if (size < 0 || size > 255)
        throw EQuarvoError(QStringLiteral("Ungültige Größe eines Binärwerts: %1").arg(size));
    // Two bytes 'A' and 'B' are stored as "024142".
    const QByteArray bytes = QByteArray(1, static_cast<char>(size)) + QByteArray(buffer, size);
    WriteString(key, QString::fromLatin1(bytes.toHex().toUpper()));
}

QString TIniFileSave::ReadGlobalString(const QString &key) const
{
    return ReadSectionString(GlobalSection, key);
}

void TIniFileSave::WriteGlobalString(const QString &key, const QString &value)
{
    Write(GlobalSection, key, value);
}

bool TIniFileSave::ReadGlobalBool(const QString &key) const
{
    return ReadGlobalInteger(key, 0) != 0;
}

void TIniFileSave::WriteGlobalBool(const QString &key, bool value)
{
    WriteGlobalString(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

int TIniFileSave::ReadGlobalInteger(const QString &key, int defaultValue) const
{
    int value = defaultValue;
    return ParseInteger(ReadGlobalString(key), &value) ? value : defaultValue;
}

void TIniFileSave::WriteGlobalInteger(const QString &key, int value)
{
    WriteGlobalString(key, QString::number(value));
}

int TIniFileSave::SectionCount() const
{
    return static_cast<int>(SectionNames().size());
}

QStringList TIniFileSave::SectionNames() const
{
    return SetSections(*Load());
}

QString TIniFileSave::SectionName(int index) const
{
    const QStringList names = SectionNames();
    if (index < 0 || index >= names.size())
        throw EQuarvoError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
    return names[index];
}

bool TIniFileSave::SectionExists(const QString &name) const
{
    return name.compare(GlobalSection, Qt::CaseInsensitive) != 0 && Load()->HasKeys(name);
}

void TIniFileSave::CheckName(const QString &name)
{
    // A name may not be empty, the global section's name, edged with spaces, outside Windows-1252,
    // or contain brackets, line breaks or NUL.
    bool bad = name.isEmpty() || name.compare(GlobalSection, Qt::CaseInsensitive) == 0 || name.front().isSpace() ||
               name.back().isSpace() || Windows1252::FirstUnencodable(name) >= 0;
    for (const QChar c : name)
        bad = bad || c == u'[' || c == u']' || c == u'\r' || c == u'\n' || c == u'\0';
    if (bad)
        throw EQuarvoError(QStringLiteral("\"%1\" ist kein gültiger Name").arg(name));
}

void TIniFileSave::SelectSection(const QString &name)
{
    CheckName(name);
    FSection = name;
}

void TIniFileSave::RenameSection(const QString &newName)
{
    CheckName(newName);
    if (newName == FSection)
        return;
    if (FFileName.isEmpty()) {
        FSection = newName;
        return;
    }
    const auto loaded = Load();
    const TIniFileText &text = *loaded;
    // A rename that only changes letter case rewrites the header alone, so it does not clash with
    // the set itself.
    if (newName.compare(FSection, Qt::CaseInsensitive) == 0) {
        // The same section under other letters: only its header changes, its values stay.
        if (text.HasSection(FSection))
            Store(text.WithSectionHeader(FSection, newName));
        FSection = newName;
        return;
    }
    // Renaming onto another set that has keys is refused; one without keys is not a set and does
    // not block.
    if (text.HasKeys(newName))
        throw EQuarvoError(QStringLiteral("Der Satz \"%1\" existiert schon").arg(newName));
    // A current set without keys in the file only changes FSection.
    if (text.HasKeys(FSection))
        Store(text.WithNewSection(newName, text.Entries(FSection), FSection));
    FSection = newName;
}

void TIniFileSave::CopySection(const QString &source, const QString &dest)
{
    const auto loaded = Load();
    const TIniFileText &text = *loaded;
    if (source.compare(GlobalSection, Qt::CaseInsensitive) == 0 || !text.HasKeys(source))
        throw EQuarvoError(QStringLiteral("Der Satz \"%1\" kann nicht gefunden werden").arg(source));
    // An existing destination is reported before an empty or invalid name is checked.
    if (!dest.isEmpty() && (dest.compare(GlobalSection, Qt::CaseInsensitive) != 0 && text.HasKeys(dest)))
        throw EQuarvoError(QStringLiteral("Der Satz \"%1\" existiert schon").arg(dest));
    if (dest.isEmpty())
        throw EQuarvoError(QStringLiteral("Der neue Satz muss einen Namen haben"));
    CheckName(dest);
    // Unbound, the copy only makes dest current.
    if (!FFileName.isEmpty())
        Store(text.WithNewSection(dest, text.Entries(source), {}));
    FSection = dest;
}

void TIniFileSave::DeleteSection()
{
    // The work is done on a copy of the text, and the file is written once at the end.
    TIniFileText text = *Load();
    if (SetSections(text).size() <= 1)
        throw EQuarvoError(QStringLiteral("Der letzte Satz kann nicht gelöscht werden"));
    if (text.HasSection(FSection)) {
        // Equal names further down would otherwise come to light as the same set.
        while (text.HasSection(FSection))
            text = TIniFileText(text.WithoutSection(FSection));
        Store(text.Bytes());
    }
    // At least two sets existed before, and at most the current one is gone, so a first set always
    // remains.
    FSection = SetSections(text).first();
}
