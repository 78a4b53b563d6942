/*
 * Tests TIniFileSave, the INI store below the backup sets. Reads and writes go to a current
 * section, a global section is kept apart from the sets, and edits keep every other byte of the
 * file. Bind writes raw bytes and binds the store to them, Content reads the file back, and
 * MessageOf returns an EQuarvoError's message or an empty string. The cases cover the first write,
 * letter case in names, parsing of numbers, booleans, dates and hex blocks, section copy, rename
 * and delete, name checks, refused encodings, permissions, very large values, failed writes and
 * files changed by another program.
 */
#include "settings/TIniFileSave.h"
#include "platform/EQuarvoError.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QFileInfo>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace QuarvoTest;

namespace {

class IniFileSave : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString Path = Dir.filePath(QStringLiteral("Backup.ini"));
    TIniFileSave Store;

    void Bind(const QByteArray &content)
    {
        WriteBytes(Path, content);
        Store.SetFileName(Path);
    }
    QByteArray Content() const { return ReadBytes(Path); }
};

QString MessageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EQuarvoError &e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST_F(IniFileSave, NewFileHasNoSetsUntilTheFirstWrite)
{
    // Binding a missing path creates no file. Reads give the defaults, and the current section is
    // "Default" until a write creates the file with CRLF lines.
    Store.SetFileName(Path);
    EXPECT_EQ(Store.SectionCount(), 0);
    EXPECT_EQ(Store.Section(), u"Default");
    EXPECT_EQ(Store.ReadInteger(QStringLiteral("MAXCOUNT"), 10), 10);
    EXPECT_FALSE(QFile::exists(Path));

    Store.WriteString(QStringLiteral("DESTDIR"), QStringLiteral("/srv/Sicherung"));
    EXPECT_EQ(Content(), "[Default]\r\nDESTDIR=/srv/Sicherung\r\n");
}

TEST_F(IniFileSave, GlobalSectionIsNoSet)
{
    // A section chosen before binding stays current even though the file holds only the global
    // section, which is not counted as a set.
    Store.SelectSection(QStringLiteral("Eigene"));
    Bind("[_$$Globalsection%]\r\nVERSION=3.1.0.8\r\n");
    EXPECT_EQ(Store.SectionCount(), 0);
    EXPECT_EQ(Store.Section(), u"Eigene");
    // Global keys are found in any letter case, "version" finding "VERSION".
    EXPECT_EQ(Store.ReadGlobalString(QStringLiteral("version")), u"3.1.0.8");
}

TEST_F(IniFileSave, NamesIgnoreLetterCaseAndEditsKeepEveryOtherByte)
{
    // LF-only lines, a comment, a line without "=", a header without "]", blanks and umlauts.
    Bind("; von Hand\n[daten]\nSubDirs = 1\nohne Gleichheitszeichen\n[kaputt\nDESTDIR=D:\\Sicherung \xe4\n"
         "[Zweiter]\nMAXCOUNT=3");
    // Before any SelectSection, the current section is the first one in the file.
    EXPECT_EQ(Store.Section(), u"daten");
    Store.SelectSection(QStringLiteral("Daten"));
    EXPECT_TRUE(Store.ReadBool(QStringLiteral("SUBDIRS")));
    // "[kaputt" has no closing bracket, so it is an ordinary line and its DESTDIR belongs to
    // "daten". The Windows-1252 byte E4 reads as "ä", and blanks around "=" are trimmed.
    EXPECT_EQ(Store.ReadString(QStringLiteral("destdir")), u"D:\\Sicherung ä");
    EXPECT_EQ(Store.SectionNames(), QStringList({QStringLiteral("daten"), QStringLiteral("Zweiter")}));

    Store.WriteBool(QStringLiteral("SUBDIRS"), false);             // replaced where it stands, spelling kept
    Store.WriteString(QStringLiteral("Neu"), QStringLiteral("ö")); // appended after the last key
    Store.SelectSection(QStringLiteral("Zweiter"));
    Store.WriteInteger(QStringLiteral("Test"), 1); // the last line had no line break
    Store.SelectSection(QStringLiteral("Dritter"));
    Store.WriteInteger(QStringLiteral("MAXCOUNT"), -7);
    // New lines get CRLF while old ones keep LF, the unterminated last line gets a CRLF before the
    // new key, and the unknown section is appended at the end.
    EXPECT_EQ(Content(), "; von Hand\n[daten]\nSubDirs = 0\nohne Gleichheitszeichen\n[kaputt\nDESTDIR=D:\\Sicherung "
                         "\xe4\nNeu=\xf6\r\n[Zweiter]\nMAXCOUNT=3\r\nTest=1\r\n[Dritter]\r\nMAXCOUNT=-7\r\n");
}

TEST_F(IniFileSave, NumbersAndBooleans)
{
    struct Case
    {
        const char *Stored;
        int Integer;  // read with default 99
        bool Boolean; // read with default false
    };
    // Decimal and 0x or 0X hex parse, and anything else gives the default: trailing letters, a
    // bare "0x", "" and values beyond 32 bits. "0xFFFFFFFF" wraps to -1. ReadBool is true exactly
    // where a non-zero number was parsed.
    const Case cases[] = {
        {"1", 1, true},           {"-1", -1, true},   {"17", 17, true},           {"0", 0, false},
        {"ja", 99, false},        {"0x1A", 26, true}, {"0X1a", 26, true},         {"0x", 99, false},
        {"12abc", 99, false},     {"", 99, false},    {"99999999999", 99, false}, {"-2147483648", INT_MIN, true},
        {"0xFFFFFFFF", -1, true},
    };
    for (const Case &c : cases) {
        Bind(QByteArray("[S]\r\nK=") + c.Stored + "\r\n");
        EXPECT_EQ(Store.ReadInteger(QStringLiteral("K"), 99), c.Integer) << c.Stored;
        EXPECT_EQ(Store.ReadBool(QStringLiteral("K")), c.Boolean) << c.Stored;
    }
    // A missing key returns the default that was passed.
    EXPECT_TRUE(Store.ReadBool(QStringLiteral("missing"), true));
}

TEST_F(IniFileSave, DateTimes)
{
    Store.SetFileName(Path);
    Store.WriteDateTime(QStringLiteral("LASTBACKUP"), DateTime::Encode(2009, 3, 1, 9, 5, 3));
    // Dates are written as day.month.year hours:minutes:seconds, with two-digit fields and a
    // four-digit year.
    EXPECT_EQ(Content(), "[Default]\r\nLASTBACKUP=01.03.2009 09:05:03\r\n");
    EXPECT_EQ(DateTime::FormatTimestamp(Store.ReadDateTime(QStringLiteral("LASTBACKUP"))), u"01.03.2009 09:05:03");

    // The wrong field order, an impossible day, hour 25 and words all throw a message naming the
    // section and the key.
    for (const char *bad : {"", "2009-03-01 09:05:03", "31.02.2009 10:00:00", "01.03.2009 25:00:00", "gestern"}) {
        Bind(QByteArray("[S]\r\nLASTBACKUP=") + bad + "\r\n");
        EXPECT_EQ(MessageOf([&] { Store.ReadDateTime(QStringLiteral("S"), QStringLiteral("LASTBACKUP")); }),
                  u"Ungültiges Datumsformat in [S]\\LASTBACKUP")
            << bad;
    }
    // A missing section gives the same message as a bad value.
    EXPECT_EQ(MessageOf([&] { Store.ReadDateTime(QStringLiteral("Fehlt"), QStringLiteral("LASTBACKUP")); }),
              u"Ungültiges Datumsformat in [Fehlt]\\LASTBACKUP");
}

TEST_F(IniFileSave, BinaryBlocks)
{
    struct Case
    {
        const char *Stored;
        QByteArray Expected; // the first bytes of a buffer of 4 bytes that held AA AA AA AA
        bool Fails;
    };
    // A stored block is a two-digit hex byte count followed by upper-case hex pairs. "03FF0010"
    // gives count 3 and bytes FF 00 10, so the fourth byte keeps AA. A count larger than the
    // buffer is cut to its size, a single last digit is read as a byte and missing pairs become 0,
    // and a bad digit throws after the bytes already copied.
    const Case cases[] = {
        {"03FF0010", QByteArray("\xFF\x00\x10\xAA", 4), false},
        {"", QByteArray("\xAA\xAA\xAA\xAA", 4), false},
        {"0801020304050607", QByteArray("\x01\x02\x03\x04", 4), false}, // only what the buffer holds
        {"03FF0", QByteArray("\xFF\x00\x00\xAA", 4), false},            // a single last digit, then a missing pair
        {"02FFzz", QByteArray("\xFF\xAA\xAA\xAA", 4), true},            // fails after the first byte
        {"02ff00", QByteArray("\xAA\xAA\xAA\xAA", 4), true},            // only upper-case digits
        {"02FFz", QByteArray("\xFF\xAA\xAA\xAA", 4), true},             // a single last character that is no digit
    };
    for (const Case &c : cases) {
        Bind(QByteArray("[S]\r\nINTERVAL=") + c.Stored + "\r\n");
        QByteArray buffer(4, '\xAA');
        bool failed = false;
        try {
            Store.ReadBinary(QStringLiteral("INTERVAL"), buffer.data(), 4);
        } catch (const EQuarvoError &) {
            failed = true;
        }
        EXPECT_EQ(failed, c.Fails) << c.Stored;
        EXPECT_EQ(buffer, c.Expected) << c.Stored;
    }

    QByteArray record(40, '\0');
    for (int i = 0; i < 40; ++i)
        record[i] = static_cast<char>(i);
    // Forty bytes are written as the count "28" (40 in hex) followed by their upper-case hex
    // pairs.
    Store.WriteBinary(QStringLiteral("INTERVAL"), record.constData(), 40);
    EXPECT_EQ(Store.ReadString(QStringLiteral("INTERVAL")),
              QStringLiteral("28") + QString::fromLatin1(record.toHex().toUpper()));
}

TEST_F(IniFileSave, SectionOperations)
{
    Bind("[A]\r\nX=1\r\nY=2\r\n[B]\r\nX=3\r\n");
    // Copying refuses an empty new name, a name that exists in any letter case, and a source that
    // does not exist.
    EXPECT_EQ(MessageOf([&] { Store.CopySection(QStringLiteral("A"), QString()); }),
              u"Der neue Satz muss einen Namen haben");
    EXPECT_EQ(MessageOf([&] { Store.CopySection(QStringLiteral("A"), QStringLiteral("b")); }),
              u"Der Satz \"b\" existiert schon");
    EXPECT_EQ(MessageOf([&] { Store.CopySection(QStringLiteral("Q"), QStringLiteral("C")); }),
              u"Der Satz \"Q\" kann nicht gefunden werden");

    // The copy becomes the current section.
    Store.CopySection(QStringLiteral("A"), QStringLiteral("C"));
    EXPECT_EQ(Store.Section(), u"C");
    Store.SelectSection(QStringLiteral("A"));
    Store.RenameSection(QStringLiteral("D")); // moves to the end
    EXPECT_EQ(Content(), "[B]\r\nX=3\r\n[C]\r\nX=1\r\nY=2\r\n[D]\r\nX=1\r\nY=2\r\n");

    // Other letters only: the set keeps its values and its place.
    Store.SelectSection(QStringLiteral("C"));
    Store.RenameSection(QStringLiteral("c"));
    EXPECT_EQ(Content(), "[B]\r\nX=3\r\n[c]\r\nX=1\r\nY=2\r\n[D]\r\nX=1\r\nY=2\r\n");
    // A failed rename keeps the current section.
    EXPECT_EQ(MessageOf([&] { Store.RenameSection(QStringLiteral("d")); }), u"Der Satz \"d\" existiert schon");
    EXPECT_EQ(Store.Section(), u"c");

    // Deleting "c" makes "B", the section before it, current. Deleting "B", which has none before
    // it, makes "D" current. The last section cannot be deleted.
    Store.DeleteSection();
    EXPECT_EQ(Store.Section(), u"B");
    Store.DeleteSection();
    EXPECT_EQ(Store.Section(), u"D");
    EXPECT_EQ(MessageOf([&] { Store.DeleteSection(); }), u"Der letzte Satz kann nicht gelöscht werden");
    EXPECT_EQ(Content(), "[D]\r\nX=1\r\nY=2\r\n");
    // With a single section left, index 1 is out of range and throws.
    EXPECT_THROW(Store.SectionName(1), EQuarvoError);
}

TEST_F(IniFileSave, InvalidNamesAreRefusedEverywhere)
{
    Bind("[A]\r\nX=1\r\n");
    // Refused names: empty ones, brackets, a line break, the global section's name in any case, a
    // leading blank and a character outside Windows-1252. An empty copy name has a message of its
    // own, so it is skipped here.
    for (const QString &name : {QString(), QStringLiteral("a[b"), QStringLiteral("a]"), QStringLiteral("x\ny"),
                                QStringLiteral("_$$GLOBALSECTION%"), QStringLiteral(" vorn"), QStringLiteral("Ω")}) {
        const QString expected = QStringLiteral("\"%1\" ist kein gültiger Name").arg(name);
        EXPECT_EQ(MessageOf([&] { Store.SelectSection(name); }), expected);
        EXPECT_EQ(MessageOf([&] { Store.RenameSection(name); }), expected);
        if (!name.isEmpty()) {
            EXPECT_EQ(MessageOf([&] { Store.CopySection(QStringLiteral("A"), name); }), expected);
        }
    }
    // None of the refusals changed the current section or the file.
    EXPECT_EQ(Store.Section(), u"A");
    EXPECT_EQ(Content(), "[A]\r\nX=1\r\n");
}

TEST_F(IniFileSave, UnboundWritesNothing)
{
    // Without a file name, writes do nothing, reads give empty strings, and no file appears.
    Store.WriteString(QStringLiteral("K"), QStringLiteral("V"));
    Store.WriteGlobalBool(QStringLiteral("K"), true);
    EXPECT_EQ(Store.ReadString(QStringLiteral("K")), QString());
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(IniFileSave, BadFilesGiveClearMessagesAndStayAsTheyWere)
{
    // Each kind is refused for reading and for writing with one message, and the file keeps its
    // bytes.
    const QByteArray kinds[] = {
        QByteArray("[A]\r\nX=1\0\r\n", 11),       // NUL bytes
        QByteArray("\xFF\xFE[\0A\0]\0", 8),       // UTF-16
        QByteArray("\xEF\xBB\xBF[A]\r\nX=1\r\n"), // UTF-8 with its mark
    };
    for (const QByteArray &content : kinds) {
        Bind(content);
        const QString expected =
            QStringLiteral("Die Datei %1 ist keine Einstellungsdatei (Text in Windows-1252)").arg(Path);
        EXPECT_EQ(MessageOf([&] { Store.ReadString(QStringLiteral("X")); }), expected);
        EXPECT_EQ(MessageOf([&] { Store.WriteString(QStringLiteral("X"), QStringLiteral("2")); }), expected);
        EXPECT_EQ(Content(), content);
    }

    // What a line of the file cannot hold is refused before anything is written.
    Bind("[A]\r\nX=1\r\n");
    // A line break or a character outside Windows-1252 is refused before the file is touched.
    EXPECT_NE(MessageOf([&] { Store.WriteString(QStringLiteral("X"), QStringLiteral("a\nb")); }), QString());
    EXPECT_NE(MessageOf([&] { Store.WriteString(QStringLiteral("X"), QStringLiteral("Ω")); }), QString());
    EXPECT_EQ(Content(), "[A]\r\nX=1\r\n");
}

TEST_F(IniFileSave, RewriteKeepsThePermissions)
{
    Bind("[A]\r\nX=1\r\n");
    QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // The rewrite keeps the mode the file had (owner read and write, group read).
    Store.WriteString(QStringLiteral("X"), QStringLiteral("2"));
    EXPECT_EQ(QFile::permissions(Path) & 0xF0FF, // without the bits of "the current user"
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

TEST_F(IniFileSave, LongValuesReadBackWhole)
{
    Bind("[A]\r\nX=1\r\n[B]\r\nY=2\r\n");
    Store.SelectSection(QStringLiteral("A"));
    // 50 * 1024 * 1024 = 52,428,800 characters must read back whole, and the next section must
    // still read correctly.
    const QString big(50 * 1024 * 1024, u'x');
    Store.WriteString(QStringLiteral("SRCDIRS"), big);
    EXPECT_EQ(Store.ReadString(QStringLiteral("SRCDIRS")), big);
    Store.SelectSection(QStringLiteral("B"));
    EXPECT_EQ(Store.ReadInteger(QStringLiteral("Y"), 0), 2);
}

TEST_F(IniFileSave, FailedWriteLeavesTheOldFile)
{
    Bind("[A]\r\nX=1\r\n");
    // A file-size limit makes the disk "full" for this process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    tight.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &tight);
    const QString message = MessageOf([&] { Store.WriteString(QStringLiteral("X"), QString(200, u'y')); });
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(message, QStringLiteral("In %1 kann nicht geschrieben werden").arg(Path));
    EXPECT_EQ(Content(), "[A]\r\nX=1\r\n");
    // Hidden files are listed too, so a leftover temporary file would show up here.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList(QStringLiteral("Backup.ini")));

    // A missing folder gives the same write message.
    Store.SetFileName(Dir.filePath(QStringLiteral("fehlt/Backup.ini")));
    EXPECT_EQ(
        MessageOf([&] { Store.WriteString(QStringLiteral("X"), QStringLiteral("2")); }),
        QStringLiteral("In %1 kann nicht geschrieben werden").arg(Dir.filePath(QStringLiteral("fehlt/Backup.ini"))));
}

namespace {

// Sets only the modification time (access time is omitted), either as seconds before now or, with
// absolute, as given.
void SetModified(const QString &path, qint64 secondsAgoOrTime, bool absolute = false)
{
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = absolute ? secondsAgoOrTime : std::time(nullptr) - secondsAgoOrTime;
    times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST_F(IniFileSave, ChangesByAnotherProgramShowAtTheNextRead)
{
    // A file that has not changed for a while is read once and kept; whoever changes it changes its identity.
    Bind("[Satz]\r\nWert=alt\r\n");
    // Set an hour back so the file is old enough to be read once and kept.
    SetModified(Path, 3600);
    const qint64 old = QFileInfo(Path).lastModified().toSecsSinceEpoch();
    Store.SelectSection(QStringLiteral("Satz"));
    EXPECT_EQ(Store.ReadString(QStringLiteral("Wert")), QStringLiteral("alt"));
    EXPECT_EQ(Store.ReadString(QStringLiteral("Wert")), QStringLiteral("alt"));

    // Written in place with the same size, and even the old modification time put back.
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Offset 13 is just past "[Satz]\r\nWert=", so "alt" becomes "neu" at the same size.
    ASSERT_TRUE(file.seek(13));
    ASSERT_EQ(file.write("neu"), 3);
    file.close();
    // Putting back the old time leaves size and time unchanged, yet the next read sees the new
    // value.
    SetModified(Path, old, true);
    EXPECT_EQ(Store.ReadString(QStringLiteral("Wert")), QStringLiteral("neu"));

    // Replaced by another file.
    WriteBytes(Path, "[Satz]\r\nWert=ganz neu\r\n");
    // The replacement is aged too, so only the file's identity differs.
    SetModified(Path, 3600);
    EXPECT_EQ(Store.ReadString(QStringLiteral("Wert")), QStringLiteral("ganz neu"));
    // And our own writes are read back at once.
    Store.WriteString(QStringLiteral("Wert"), QStringLiteral("eigen"));
    // A write by the store itself is seen by its very next read.
    EXPECT_EQ(Store.ReadString(QStringLiteral("Wert")), QStringLiteral("eigen"));
}

} // namespace
