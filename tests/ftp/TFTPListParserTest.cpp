/*
 * Checks that TFTPListParser turns single listing lines from Unix, MS-DOS style, EPLF, MLSD and
 * bare-name servers into entries with name, type, size, time, owner, group and permission
 * triplets. It also checks that Parse over a whole listing drops the non-entries and keeps the
 * order. Times are compared as local-time text, so the expected values depend on the zone the
 * tests run in.
 */
#include "ftp/TFTPListParser.h"

#include <gtest/gtest.h>

// Lets googletest show QString values in failure messages as quoted text.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// One listing line and the fields ParseLine must give back; an empty Owner, Group or Permissions
// means the entry must leave that field empty.
struct ListingCase
{
    const char *Line;
    const char *Name;
    TFTPItemType Type;
    qint64 Size;
    const char *Modified; // "dd.mm.yyyy hh:nn:ss" local time, "" when not checked
    const char *Owner;
    const char *Group;
    const char *Permissions; // owner, group and other triplets joined by blanks, "" when none
};

// Listings as servers send them: pyftpdlib and vsftpd (Unix), IIS (MS-DOS style), EPLF, MLSD, name lists.
const ListingCase Cases[] = {
    {"-rw-r--r--   1 root     root            0 Jan 05  2023 alt.txt", "alt.txt", TFTPItemType::ditFile, 0,
     "05.01.2023 00:00:00", "root", "root", "rw- r-- r--"},
    {"drwxr-xr-x    2 1000     1000         4096 Mar 03  2024 Archiv", "Archiv", TFTPItemType::ditDirectory, 4096,
     "03.03.2024 00:00:00", "1000", "1000", "rwx r-x r-x"},
    {"-rw-rw-r--    1 ftp      ftp      5368709120 Oct 30  2021 B0003 mit Leerzeichen.zip", "B0003 mit Leerzeichen.zip",
     TFTPItemType::ditFile, 5368709120LL, "30.10.2021 00:00:00", "ftp", "ftp", "rw- rw- r--"},
    {"lrwxrwxrwx   1 root     root            9 Dec 12  2025 latest.zip -> B0000.zip", "latest.zip",
     TFTPItemType::ditSymbolicLink, 9, "12.12.2025 00:00:00", "root", "root", "rwx rwx rwx"},
    {"-rw-r--r-- 1 owner 1234 Feb 29 2024 ohne-gruppe.zip", "ohne-gruppe.zip", TFTPItemType::ditFile, 1234,
     "29.02.2024 00:00:00", "owner", "", "rw- r-- r--"},
    {"03-04-24  09:15AM       <DIR>          Archiv", "Archiv", TFTPItemType::ditDirectory, 0, "04.03.2024 09:15:00",
     "", "", ""},
    {"03-04-24  02:30PM             10485760 B0000.zip", "B0000.zip", TFTPItemType::ditFile, 10485760,
     "04.03.2024 14:30:00", "", "", ""},
    // The twelve-hour clock at noon and at midnight.
    {"03-04-24  12:05PM                   17 mittag.zip", "mittag.zip", TFTPItemType::ditFile, 17,
     "04.03.2024 12:05:00", "", "", ""},
    {"03-04-24  12:05AM                   17 mitternacht.zip", "mitternacht.zip", TFTPItemType::ditFile, 17,
     "04.03.2024 00:05:00", "", "", ""},
    {"12-31-2023  23:59                 1234 neu jahr.txt", "neu jahr.txt", TFTPItemType::ditFile, 1234,
     "31.12.2023 23:59:00", "", "", ""},
    {"+i8388621.29609,m824255902,/,\tdev", "dev", TFTPItemType::ditDirectory, 0, "14.02.1996 00:58:22", "", "", ""},
    {"+i8388621.44468,m839956783,r,s10376,\tRFCEPLF", "RFCEPLF", TFTPItemType::ditFile, 10376, "13.08.1996 19:19:43",
     "", "", ""},
    {"modify=20230105123400;perm=radfwMT;size=0;type=file;unique=fe00ga721a0; alt.txt", "alt.txt",
     TFTPItemType::ditFile, 0, "05.01.2023 13:34:00", "", "", ""},
    {"modify=20240703101500;perm=eldfmMTcp;size=4096;type=dir;unique=fe00ga7219d; Archiv", "Archiv",
     TFTPItemType::ditDirectory, 4096, "03.07.2024 12:15:00", "", "", ""},
    {"type=file;size=42;UNIX.mode=0640;UNIX.owner=bob;UNIX.group=staff; B0001.zip", "B0001.zip", TFTPItemType::ditFile,
     42, "", "bob", "staff", "rw- r-- ---"},
    {"type=cdir;modify=20240703101500; /home/bob", ".", TFTPItemType::ditDirectory, 0, "", "", "", ""},
    {"B0002.zip", "B0002.zip", TFTPItemType::ditFile, 0, "", "", "", ""},
    {"ABC.TXT;1   2/4   12-MAR-2024 10:11:12 [GROUP,OWNER] (RWED,RWED,RE,)",
     "ABC.TXT;1   2/4   12-MAR-2024 10:11:12 [GROUP,OWNER] (RWED,RWED,RE,)", TFTPItemType::ditFile, 0, "", "", "", ""},
};

// In the table, MS-DOS style lines are month-day-year, so 03-04-24 is 4 March 2024; 12:05PM stays
// 12:05 while 12:05AM becomes 00:05; a symbolic link keeps only the text before the arrow as its
// name; UNIX.mode 0640 gives rw-, r-- and --- from the digits 6, 4 and 0; an MLSD cdir entry is
// named by a dot.
TEST(TFTPListParser, KnownFormats)
{
    for (const ListingCase &c : Cases) {
        SCOPED_TRACE(c.Line);
        TFTPListEntry entry;
        // A failed parse ends the whole test here; even the last line, which fits none of the
        // listed formats, must parse, as a file named by the whole line.
        ASSERT_TRUE(TFTPListParser::ParseLine(QString::fromUtf8(c.Line), entry));
        EXPECT_EQ(entry.Name, QString::fromUtf8(c.Name));
        EXPECT_EQ(entry.ItemType, c.Type);
        EXPECT_EQ(entry.Size, c.Size);
        if (*c.Modified) {
            // MLSD modify values are UTC and the expected texts are local: 10:15:00 in July
            // becomes 12:15:00 and 12:34:00 in January becomes 13:34:00, for a zone two hours
            // ahead in summer and one in winter.
            EXPECT_EQ(DateTime::FormatTimestamp(entry.Modified), QString::fromLatin1(c.Modified));
        }
        EXPECT_EQ(entry.Owner, QString::fromLatin1(c.Owner));
        EXPECT_EQ(entry.Group, QString::fromLatin1(c.Group));
        // An empty owner triplet maps to an empty string, so entries without Unix permissions
        // compare against "" whatever the group and other triplets hold.
        const QString permissions = entry.OwnerPermissions.isEmpty()
                                        ? QString()
                                        : entry.OwnerPermissions + QLatin1Char(' ') + entry.GroupPermissions +
                                              QLatin1Char(' ') + entry.OtherPermissions;
        EXPECT_EQ(permissions, QString::fromLatin1(c.Permissions));
    }
}

TEST(TFTPListParser, WholeListingSkipsTotalAndKeepsOrder)
{
    const QStringList lines = {
        QStringLiteral("TOTAL 12"),
        QStringLiteral("drwxr-xr-x   2 root     root         4096 Dec 12 17:16 Archiv"),
        QStringLiteral("-rw-r--r--   1 root     root            6 Dec 12 17:16 B0000.zip"),
        QString(),
    };
    // The TOTAL line and the empty string must give no entry, and the two real lines keep their
    // order.
    const TFTPListEntries entries = TFTPListParser::Parse(lines);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, QStringLiteral("Archiv"));
    EXPECT_EQ(entries[1].Name, QStringLiteral("B0000.zip"));
    // A time instead of a year: the date lies within the last year.
    const QDateTime modified = DateTime::ToQDateTime(entries[1].Modified);
    // Month, day and time come from the line; the year is the parser's choice, so only its range
    // is checked.
    EXPECT_EQ(modified.toString(QStringLiteral("dd.MM hh:mm")), QStringLiteral("12.12 17:16"));
    // The date must fall after the same day a year ago and no later than tomorrow.
    EXPECT_LE(modified.date(), QDate::currentDate().addDays(1));
    EXPECT_GT(modified.date(), QDate::currentDate().addYears(-1));
}

TEST(TFTPListParser, GarbageNeverBreaksIt)
{
    const QStringList lines = {QStringLiteral("+"),
                               QStringLiteral("+\t"),
                               QStringLiteral("=;"),
                               QStringLiteral("x=;  "),
                               QStringLiteral("-rw-r--r-- 1 a b 99999999999999999999999 Foo 99 99:99 x"),
                               QStringLiteral("99-99-99  99:99PM <DIR> y"),
                               QString(QChar(0xFFFD)),
                               QStringLiteral("\t \r")};
    // The malformed lines include an oversized size, impossible dates and a replacement character,
    // and none of them may crash the parser.
    const TFTPListEntries entries = TFTPListParser::Parse(lines);
    // Exactly one of the eight lines yields no entry.
    EXPECT_EQ(entries.size(), 7u);
}

} // namespace
