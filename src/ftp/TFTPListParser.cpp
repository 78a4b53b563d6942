/*
 * Turns the text lines of an FTP directory listing into TFTPListEntry records. ParseLine drops
 * line ends and skips blank and "total N" lines. It then tries EPLF, MLSD/MLST facts, Unix ls
 * style and DOS style in that order, each from a fresh entry. A line no format accepts still
 * becomes an entry named by the trimmed line. Parse keeps the accepted entries in listing order,
 * and every date goes through SafeEncode or a Qt conversion that yields 0 instead of an error.
 */
#include "ftp/TFTPListParser.h"

#include "platform/EQuarvoError.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

// 1..12 for English and German month abbreviations, 0 otherwise.
int MonthNumber(const QString &name)
{
    // Each row holds the English spelling, then German variants. Only the first three letters of
    // the input are compared, lower-cased, so "March", "Mär" and "Mrz" all give 3.
    static const char *const names[][3] = {{"jan", "jan", "jän"}, {"feb", "feb", "feb"}, {"mar", "mär", "mrz"},
                                           {"apr", "apr", "apr"}, {"may", "mai", "mai"}, {"jun", "jun", "jun"},
                                           {"jul", "jul", "jul"}, {"aug", "aug", "aug"}, {"sep", "sep", "sep"},
                                           {"oct", "okt", "okt"}, {"nov", "nov", "nov"}, {"dec", "dez", "dez"}};
    const QString key = name.left(3).toLower();
    for (int m = 0; m < 12; ++m)
        for (const char *candidate : names[m])
            if (key == QString::fromUtf8(candidate))
                return m + 1;
    return 0;
}

// A listed date and time, or 0 when it does not exist.
TDateTime SafeEncode(int year, int month, int day, int hour, int minute, int second = 0)
{
    // Any EQuarvoError from Encode becomes 0, so one impossible date does not stop the rest of the
    // listing from being parsed.
    try {
        return DateTime::Encode(year, month, day, hour, minute, second);
    } catch (const EQuarvoError &) {
        return 0.0;
    }
}

// Only the first 14 characters are read, so a fraction such as ".123" is dropped. A stamp that
// does not fit the pattern gives 0.
TDateTime FromUtcStamp(const QString &stamp)
{
    // YYYYMMDDHHMMSS with optional fraction, in UTC.
    QDateTime utc = QDateTime::fromString(stamp.left(14), QStringLiteral("yyyyMMddHHmmss"));
    if (!utc.isValid())
        return 0.0;
    // fromString builds a local time, so the same clock fields are re-tagged as UTC before being
    // converted to local time.
    utc.setTimeZone(QTimeZone::utc());
    return DateTime::FromQDateTime(utc.toLocalTime());
}

TDateTime FromUnixTime(qint64 seconds)
{
    // The EPLF "m" fact is in seconds since the Unix epoch and is shown in local time.
    return DateTime::FromQDateTime(QDateTime::fromSecsSinceEpoch(seconds).toLocalTime());
}

// Only the low three bits count: 6 gives "rw-" and 5 gives "r-x". Callers shift the mode by 6 and
// 3 to reach the owner and group bits.
QString Triplet(int bits)
{
    return QString(QLatin1Char(bits & 4 ? 'r' : '-')) + QLatin1Char(bits & 2 ? 'w' : '-') +
           QLatin1Char(bits & 1 ? 'x' : '-');
}

bool ParseUnix(const QString &line, TFTPListEntry &entry)
{
    // The first alternative (captures 1..10) has an HH:MM time, the second (11..19) a four-digit
    // year. In both, the link count and the group are optional, and one character after the
    // permissions is accepted.
    static const QRegularExpression re(
        QStringLiteral("^([-dlbcpsD])([-rwxsStTlL]{9})[+@.]?\\s+(?:\\d+\\s+)?(\\S+)\\s+(?:(\\S+)\\s+)?(\\d+)\\s+"
                       "(\\S{3,4})\\s+(\\d{1,2})\\s+(\\d{1,2}):(\\d{2})\\s(.+)$|"
                       "^([-dlbcpsD])([-rwxsStTlL]{9})[+@.]?\\s+(?:\\d+\\s+)?(\\S+)\\s+(?:(\\S+)\\s+)?(\\d+)\\s+"
                       "(\\S{3,4})\\s+(\\d{1,2})\\s+(\\d{4})\\s(.+)$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return false;
    // Capture 1 has no start when the second alternative matched, so base 10 moves the shared
    // indexes onto captures 11..19.
    const bool withTime = m.capturedStart(1) >= 0;
    const int base = withTime ? 0 : 10;
    const int month = MonthNumber(m.captured(base + 6));
    // An unknown month word rejects the line, so it can still be tried as a DOS line.
    if (month == 0)
        return false;
    const QChar type = m.captured(base + 1).at(0);
    const QString permissions = m.captured(base + 2);
    entry.ItemType = type == QLatin1Char('d') || type == QLatin1Char('D') ? TFTPItemType::ditDirectory
                     : type == QLatin1Char('-')                           ? TFTPItemType::ditFile
                     : type == QLatin1Char('l')                           ? TFTPItemType::ditSymbolicLink
                                                                          : TFTPItemType::ditOther;
    entry.OwnerPermissions = permissions.mid(0, 3);
    entry.GroupPermissions = permissions.mid(3, 3);
    entry.OtherPermissions = permissions.mid(6, 3);
    entry.Owner = m.captured(base + 3);
    entry.Group = m.captured(base + 4);
    entry.Size = m.captured(base + 5).toLongLong();
    const int day = m.captured(base + 7).toInt();
    if (withTime) {
        // Recent files carry a time instead of the year: the latest such date not in the future.
        const QDate today = QDate::currentDate();
        int year = today.year();
        // A date more than one day ahead belongs to last year: in January, a December entry gets
        // the previous year. An entry dated tomorrow keeps this year.
        if (QDate(year, month, day) > today.addDays(1))
            --year;
        entry.Modified = SafeEncode(year, month, day, m.captured(8).toInt(), m.captured(9).toInt());
    } else {
        entry.Modified = SafeEncode(m.captured(18).toInt(), month, day, 0, 0);
    }
    // The name is everything after a single whitespace, so names with inner spaces stay whole.
    QString name = m.captured(withTime ? 10 : 19);
    if (entry.ItemType == TFTPItemType::ditSymbolicLink) {
        // "a -> b" gives name "a" and target "b". The arrow is only split for links, so a plain
        // file named with " -> " keeps its full name.
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0) {
            entry.LinkTarget = name.mid(arrow + 4);
            name = name.left(arrow);
        }
    }
    entry.Name = name;
    return true;
}

bool ParseDos(const QString &line, TFTPListEntry &entry)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2})[-/.](\\d{1,2})[-/.](\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+"
                       "(<DIR>|\\d+)\\s+(.+)$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return false;
    // Month-day-year order: capture 1 is passed as the month and capture 2 as the day. Two-digit
    // years below 70 are 20xx, so "05" gives 2005 and "98" gives 1998.
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString ampm = m.captured(6).toUpper();
    // "01:00PM" gives 13, "12:30PM" stays 12, and "12:15AM" gives 0. Without AM or PM the hour is
    // used as it stands.
    if (ampm == QLatin1String("PM") && hour < 12)
        hour += 12;
    else if (ampm == QLatin1String("AM") && hour == 12)
        hour = 0;
    entry.Modified = SafeEncode(year, m.captured(1).toInt(), m.captured(2).toInt(), hour, m.captured(5).toInt());
    // A <DIR> line carries no size, so Size stays 0.
    if (m.captured(7) == QLatin1String("<DIR>")) {
        entry.ItemType = TFTPItemType::ditDirectory;
    } else {
        entry.ItemType = TFTPItemType::ditFile;
        entry.Size = m.captured(7).toLongLong();
    }
    entry.Name = m.captured(8);
    return true;
}

// "+facts,facts,\tname" of the Easily Parsed LIST Format.
bool ParseEplf(const QString &line, TFTPListEntry &entry)
{
    if (!line.startsWith(QLatin1Char('+')))
        return false;
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return false;
    // With neither a "/" nor an "r" fact, the type stays ditOther. Unknown facts are ignored.
    entry.ItemType = TFTPItemType::ditOther;
    for (const QString &fact : line.mid(1, tab - 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // SkipEmptyParts guarantees at least one character here.
        const QChar kind = fact.at(0);
        if (kind == QLatin1Char('/'))
            entry.ItemType = TFTPItemType::ditDirectory;
        else if (kind == QLatin1Char('r'))
            entry.ItemType = TFTPItemType::ditFile;
        else if (kind == QLatin1Char('s'))
            entry.Size = fact.mid(1).toLongLong();
        else if (kind == QLatin1Char('m'))
            entry.Modified = FromUnixTime(fact.mid(1).toLongLong());
    }
    entry.Name = line.mid(tab + 1);
    return true;
}

// "fact=value;fact=value; name" of MLSD and MLST.
bool ParseMlsd(const QString &line, TFTPListEntry &entry)
{
    // Every fact must end in ";", and exactly one space separates the facts from the name.
    static const QRegularExpression re(QStringLiteral("^((?:[A-Za-z0-9.\\-]+=[^;]*;)+) (.+)$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return false;
    entry.ItemType = TFTPItemType::ditOther;
    QString name = m.captured(2);
    for (const QString &fact : m.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The pattern guarantees an "=" in each fact, so equals is never negative.
        const qsizetype equals = fact.indexOf(QLatin1Char('='));
        const QString key = fact.left(equals).toLower();
        const QString value = fact.mid(equals + 1);
        if (key == QLatin1String("type")) {
            const QString type = value.toLower();
            if (type == QLatin1String("file"))
                entry.ItemType = TFTPItemType::ditFile;
            else if (type == QLatin1String("dir"))
                entry.ItemType = TFTPItemType::ditDirectory;
            else if (type == QLatin1String("cdir")) {
                // cdir and pdir replace whatever name was listed with "." and "..".
                entry.ItemType = TFTPItemType::ditDirectory;
                name = QStringLiteral(".");
            } else if (type == QLatin1String("pdir")) {
                entry.ItemType = TFTPItemType::ditDirectory;
                name = QStringLiteral("..");
            } else if (type.contains(QLatin1String("slink")))
                entry.ItemType = TFTPItemType::ditSymbolicLink;
        } else if (key == QLatin1String("size") || key == QLatin1String("sizd")) {
            entry.Size = value.toLongLong();
        } else if (key == QLatin1String("modify")) {
            entry.Modified = FromUtcStamp(value);
        } else if (key == QLatin1String("unix.owner") || key == QLatin1String("unix.ownername")) {
            entry.Owner = value;
        } else if (key == QLatin1String("unix.group") || key == QLatin1String("unix.groupname")) {
            entry.Group = value;
        } else if (key == QLatin1String("unix.mode")) {
            bool ok = false;
            // The mode is octal: "0755" gives rwx, r-x, r-x. A value that is not octal leaves all
            // three permissions empty.
            const int mode = value.toInt(&ok, 8);
            if (ok) {
                entry.OwnerPermissions = Triplet(mode >> 6);
                entry.GroupPermissions = Triplet(mode >> 3);
                entry.OtherPermissions = Triplet(mode);
            }
        }
    }
    // MLST names the entry by its path.
    if (name.startsWith(QLatin1Char('/')) && name.size() > 1)
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    entry.Name = name;
    return true;
}

} // namespace

// Lines that ParseLine rejects, such as blank and "total" lines, are left out.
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

bool TFTPListParser::ParseLine(const QString &rawLine, TFTPListEntry &entry)
{
    QString line = rawLine;
    // Servers end lines with CRLF, and this keeps those characters out of names.
    while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    if (line.trimmed().isEmpty())
        return false;
    static const QRegularExpression total(QStringLiteral("^total\\s+\\d+\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (total.match(line).hasMatch())
        return false;
    // Each attempt starts from an empty entry, so nothing from the caller's earlier use of entry
    // carries over.
    entry = TFTPListEntry();
    if (ParseEplf(line, entry) || ParseMlsd(line, entry))
        return true;
    entry = TFTPListEntry();
    if (ParseUnix(line, entry))
        return true;
    entry = TFTPListEntry();
    if (ParseDos(line, entry))
        return true;
    // A plain name list, or a format not known here: the line is the name.
    entry = TFTPListEntry();
    // A bare name from NLST lands here with type ditFile, size 0 and date 0.
    entry.Name = line.trimmed();
    return true;
}
