/*
 * Tests TRegistrySave, which reads values of one registry key from an export file instead of the
 * live registry. The same key is fed in REGEDIT4 form, in UTF-16 Version 5.00 form and in Wine's
 * system.reg form. Single values then show which value type each read method accepts. A missing
 * key or file must read like a machine without the key.
 */
#include "settings/TRegistrySave.h"
#include "platform/EQuarvoError.h"
#include "settings/TVersion1Import.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Renders text plus a terminating NUL as comma-separated two-digit hex of its UTF-16LE bytes, the
// way a hex(2) export line shows them; "C" gives "43,00,00,00".
QByteArray Utf16Hex(const QString &text)
{
    QByteArray bytes = QStringEncoder(QStringEncoder::Utf16LE)(QString(text + QChar(0)));
    QStringList parts;
    for (char c : bytes)
        parts << QStringLiteral("%1").arg(static_cast<quint8>(c), 2, 16, QLatin1Char('0'));
    return parts.join(u',').toLatin1();
}

struct TExportCase
{
    const char *Name;
    QByteArray Bytes;
};

// The same version-1 key in the three text forms this platform meets.
std::vector<TExportCase> Exports()
{
    QFile regedit4(QuarvoTest::SourcePath(QStringLiteral("tests/data/settings/version1.reg")));
    EXPECT_TRUE(regedit4.open(QIODevice::ReadOnly));

    // This is the Version 5 form: the key sits under WOW6432Node, Set1 is given as hex(2) bytes,
    // Set2 has escaped quotes, and an unread hex(7) value stands between the others.
    const QString v5 = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quarvo\\Quarvo Backup\\1.2]\r\n"
                                      "\"SetCNT\"=dword:00000003\r\n"
                                      "\"Set0\"=\"D:\\\\Texte\\\\Bücher\\\\\"\r\n"
                                      "\"Set1\"=hex(2):") +
                       QString::fromLatin1(Utf16Hex(QStringLiteral("C:\\Daten\\"))) +
                       QStringLiteral("\r\n\"Set2\"=\"C:\\\\Daten\\\\Brief \\\"Bank\\\".doc\"\r\n"
                                      "\"Liste\"=hex(7):41,00,00,00,42,00,00,00,00,00\r\n"
                                      "\"SubDirs\"=dword:00000005\r\n");
    // A UTF-16LE byte order mark followed by the text in UTF-16LE.
    const QByteArray v5Bytes = QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(v5));

    // This is the Wine form: LF line ends, a key path relative to the machine root with doubled
    // backslashes, and a timestamp after the key. It also writes ü as \x00fc, gives Set1 as str(2)
    // and puts the values in another order.
    const QByteArray wine = "WINE REGISTRY Version 2\n"
                            ";; All keys relative to \\\\Machine\n\n"
                            "#arch=win32\n\n"
                            "[Software\\\\Quarvo\\\\Quarvo Backup\\\\1.2] 1700000000\n"
                            "#time=1da2b3c4d5e6f70\n"
                            "\"Set0\"=\"D:\\\\Texte\\\\B\\x00fccher\\\\\"\n"
                            "\"Set1\"=str(2):\"C:\\\\Daten\\\\\"\n"
                            "\"Set2\"=\"C:\\\\Daten\\\\Brief \\\"Bank\\\".doc\"\n"
                            "\"SetCNT\"=dword:00000003\n"
                            "\"SubDirs\"=dword:00000005\n";
    return {{"REGEDIT4", regedit4.readAll()}, {"Version 5.00 UTF-16", v5Bytes}, {"Wine system.reg", wine}};
}

class TRegistrySaveTest : public ::testing::Test
{
protected:
    QString Write(const QByteArray &bytes)
    {
        // Every call writes the same file name with truncation, so each export replaces the one
        // before.
        const QString path = FDir.filePath(QStringLiteral("export.reg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    QTemporaryDir FDir;
    TRegistrySave FRegistry;
};

TEST_F(TRegistrySaveTest, ReadsTheKeyInEveryExportForm)
{
    FRegistry.SetKeyPath(TVersion1Import::KeyPath());
    for (const TExportCase &c : Exports()) {
        SCOPED_TRACE(c.Name);
        FRegistry.SetFileName(Write(c.Bytes));
        EXPECT_TRUE(FRegistry.KeyExists());
        EXPECT_EQ(FRegistry.ReadInteger(QStringLiteral("SetCNT"), 0), 3);
        EXPECT_EQ(FRegistry.ReadString(QStringLiteral("Set0")), QStringLiteral("D:\\Texte\\Bücher\\"));
        // Value names are matched without regard to case: "set1" finds "Set1".
        EXPECT_EQ(FRegistry.ReadString(QStringLiteral("set1")), QStringLiteral("C:\\Daten\\"));
        EXPECT_EQ(FRegistry.ReadString(QStringLiteral("Set2")), QStringLiteral("C:\\Daten\\Brief \"Bank\".doc"));
        EXPECT_TRUE(FRegistry.ReadBool(QStringLiteral("SubDirs")));
        // A missing value reads as an empty string or the given default, without throwing.
        EXPECT_EQ(FRegistry.ReadString(QStringLiteral("Fehlt")), QString());
        EXPECT_EQ(FRegistry.ReadInteger(QStringLiteral("Fehlt"), 77), 77);
    }
}

TEST_F(TRegistrySaveTest, ValueTypesDecideWhatEachReadAccepts)
{
    FRegistry.SetKeyPath(TVersion1Import::KeyPath());
    FRegistry.SetFileName(Write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Quarvo\\Quarvo Backup\\1.2]\r\n"
                                "\"Zahl\"=dword:ffffffff\r\n"
                                "\"Text\"=\"12\"\r\n"
                                "\"Bytes\"=hex:01,02,03\r\n"
                                "\"Ohne\"=hex(0):0a,0b\r\n"
                                "\"Lang\"=hex:" +
                                QByteArray("00,").repeated(40) + "00\r\n"));
    // dword:ffffffff reads as -1, a signed 32-bit value; the string "12" is not converted, so the
    // default 5 comes back.
    EXPECT_EQ(FRegistry.ReadInteger(QStringLiteral("Zahl"), 0), -1);
    EXPECT_EQ(FRegistry.ReadInteger(QStringLiteral("Text"), 5), 5);
    EXPECT_FALSE(FRegistry.ReadBool(QStringLiteral("Bytes")));
    try {
        FRegistry.ReadString(QStringLiteral("Zahl"));
        FAIL() << "a DWORD read as a string must fail";
    } catch (const EQuarvoError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Ungültiger Datentyp für 'Zahl'"));
    }

    // Binary reads copy only the bytes present: three bytes into the four-byte buffer leave its
    // 'x', then the two hex(0) bytes leave the 03 from the read before.
    QByteArray buffer(4, 'x');
    EXPECT_TRUE(FRegistry.ReadBinary(QStringLiteral("Bytes"), buffer, 4));
    EXPECT_EQ(buffer, QByteArray("\x01\x02\x03x"));
    EXPECT_TRUE(FRegistry.ReadBinary(QStringLiteral("Ohne"), buffer, 4));
    EXPECT_EQ(buffer, QByteArray("\x0a\x0b\x03x"));
    QByteArray record(40, 'r');
    // Lang holds 41 bytes, one more than the record's 40, and Text is a string, so both reads fail
    // and leave the record untouched.
    EXPECT_FALSE(FRegistry.ReadBinary(QStringLiteral("Lang"), record, 40));
    EXPECT_FALSE(FRegistry.ReadBinary(QStringLiteral("Text"), record, 40));
    EXPECT_EQ(record, QByteArray(40, 'r'));
}

TEST_F(TRegistrySaveTest, MissingKeyOrFileReadsLikeAMachineWithoutTheKey)
{
    FRegistry.SetKeyPath(TVersion1Import::KeyPath());
    // The first file holds the key only under HKEY_CURRENT_USER, which does not count, and the
    // second path names no file; both give only defaults.
    for (const QString &path : {Write("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quarvo\\Quarvo Backup\\1.2]\r\n"
                                      "\"SetCNT\"=dword:00000004\r\n"),
                                FDir.filePath(QStringLiteral("fehlt.reg"))}) {
        FRegistry.SetFileName(path);
        EXPECT_FALSE(FRegistry.KeyExists());
        EXPECT_EQ(FRegistry.ReadInteger(QStringLiteral("SetCNT"), 0), 0);
        EXPECT_EQ(FRegistry.ReadString(QStringLiteral("DESTDIR")), QString());
        EXPECT_FALSE(FRegistry.ReadBool(QStringLiteral("SubDirs")));
    }
}

} // namespace
