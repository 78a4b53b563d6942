/*
 * Helpers for the zip tests that check an archive written by TZipMaster with outside readers
 * (unzip, 7z and Python's zipfile), make input files, and record what the component reports. Run
 * is the base of every reader check except Extract: it starts a tool, waits for it and hands back
 * its exit code and printed text, which ExpectReadersAccept, ExpectNoStaleBytes and Entries then
 * judge or split into lines. Text and Noise give repeatable contents, so a failing case can be run
 * again with the same bytes. TRecorder has to be attached to a TZipMaster before the call under
 * test, since only then do its lists fill.
 */
#pragma once

#include "engine/zip/TZipMaster.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace ZipTest {

// Exit is -1 both when the tool timed out and when it did not end normally, so neither can pass as
// success; Output holds stdout and stderr together.
struct TRun
{
    int Exit = -1;
    QString Output;
};

// Runs an independent tool and collects what it printed.
inline TRun Run(const QString &program, const QStringList &arguments, const QString &folder = QString())
{
    QProcess process;
    // Merging the channels lets a failed expectation show the tool's error text next to its normal
    // output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // Waits at most two minutes; a hung tool is killed and waited for before returning, so the
    // QProcess is not destroyed while the child still runs.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("timeout")};
    }
    // A crash maps to -1 rather than to the exit code left over from the abnormal end.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// ASSERT_TRUE in a void helper returns only from this helper, so the calling test goes on after a
// failed open, though gtest still records the failure. A time of 0 keeps the modification time
// that the write itself produced.
inline void WriteFile(const QString &path, const QByteArray &content, qint64 secsSinceEpoch = 0)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    if (secsSinceEpoch != 0)
        file.setFileTime(QDateTime::fromSecsSinceEpoch(secsSinceEpoch), QFileDevice::FileModificationTime);
}

// Each line carries the seed and its number, so two seeds or two line counts never give equal
// contents. The umlauts are UTF-8, two bytes each; for example Text(2, "a") gives the lines "a
// Zeile 0: …" and "a Zeile 1: …".
inline QByteArray Text(int lines, const QString &seed)
{
    QByteArray result;
    for (int i = 0; i < lines; ++i)
        result += QStringLiteral("%1 Zeile %2: Über die Brücke gehen Äpfel und Birnen.\n").arg(seed).arg(i).toUtf8();
    return result;
}

// A seeded generator gives the same bytes for the same seed on every run; each byte is the low 8
// bits of one 32-bit draw, so the data hardly compresses.
inline QByteArray Noise(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray result(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        result[i] = static_cast<char>(random.generate() & 0xFF);
    return result;
}

// What the three independent readers say about an archive: all three must accept it.
inline void ExpectReadersAccept(const QString &archive, const QString &password = QString())
{
    // unzip's -P and its password are appended before the archive name, because unzip reads the
    // names after the archive as entries to test.
    QStringList unzip{QStringLiteral("-tq")};
    // 7z always gets "-p" joined to the password, which is a bare "-p" when no password is given.
    QStringList sevenZip{QStringLiteral("t"), QStringLiteral("-p") + password, archive};
    if (!password.isEmpty())
        unzip << QStringLiteral("-P") << password;
    unzip << archive;
    const TRun u = Run(QStringLiteral("unzip"), unzip);
    EXPECT_EQ(u.Exit, 0) << "unzip: " << u.Output.toStdString();
    const TRun s = Run(QStringLiteral("7z"), sevenZip);
    EXPECT_EQ(s.Exit, 0) << "7z: " << s.Output.toStdString();
    // The password goes in as the second argument; an empty one is false in Python, so no password
    // is set. testzip returns the name of the first bad entry or None, which sets the exit code.
    const TRun p =
        Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
                                                 QStringLiteral("import sys, zipfile\n"
                                                                "z = zipfile.ZipFile(sys.argv[1])\n"
                                                                "if sys.argv[2]: z.setpassword(sys.argv[2].encode())\n"
                                                                "bad = z.testzip()\n"
                                                                "sys.exit(1 if bad else 0)\n"),
                                                 archive, password});
    EXPECT_EQ(p.Exit, 0) << "python: " << p.Output.toStdString();
}

// Every byte from the start to the directory belongs to a listed entry, one after the other (Python's zipfile reads
// the local headers), and 7-Zip lists exactly the entries the directory lists, nothing before or between them.
inline void ExpectNoStaleBytes(const QString &archive)
{
    // The script walks the entries in header order: each one ends at its offset plus 30 header
    // bytes, the name and extra lengths read from the local header, and the compressed size, plus
    // a data descriptor of 16 bytes with its signature or 12 without when flag bit 3 is set. For
    // example, an entry at 0 named "a.txt" with no extra field and 10 compressed bytes ends at 45,
    // and the next entry must start there. Every gap prints a line before the final entry count.
    const TRun p = Run(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import struct, sys, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "f = open(sys.argv[1], 'rb')\n"
                        "at = 0\n"
                        "for i in sorted(z.infolist(), key=lambda i: i.header_offset):\n"
                        "    if i.header_offset != at: print(f'{at}..{i.header_offset} unlisted before {i.filename}')\n"
                        "    f.seek(i.header_offset)\n"
                        "    h = f.read(30)\n"
                        "    at = i.header_offset + 30 + struct.unpack('<H', h[26:28])[0] + "
                        "struct.unpack('<H', h[28:30])[0] + i.compress_size\n"
                        "    if i.flag_bits & 8:\n"
                        "        f.seek(at)\n"
                        "        at += 16 if f.read(4) == b'PK\\x07\\x08' else 12\n"
                        "if at != z.start_dir: print(f'{at}..{z.start_dir} unlisted before the directory')\n"
                        "print(len(z.infolist()))\n"),
         archive});
    const QStringList lines = p.Output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(p.Exit, 0) << p.Output.toStdString();
    // A single line means no gap was printed and that line is the entry count.
    ASSERT_EQ(lines.size(), 1) << p.Output.toStdString();
    const TRun s = Run(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), archive});
    EXPECT_EQ(s.Exit, 0) << s.Output.toStdString();
    // The archive itself is the first "Path = " of the listing.
    EXPECT_EQ(s.Output.count(QStringLiteral("\nPath = ")) - 1, lines.first().toInt()) << s.Output.toStdString();
    // 7z reports an embedded stub when it finds bytes in front of the archive, so its absence
    // confirms the start.
    EXPECT_FALSE(s.Output.contains(QStringLiteral("Embedded Stub Size"))) << s.Output.toStdString();
    EXPECT_FALSE(s.Output.contains(QStringLiteral("Warning"))) << s.Output.toStdString();
}

// One line per entry from Python's zipfile: "name|method|encrypted|crc|compressed size".
inline QStringList Entries(const QString &archive)
{
    // In these lines compress_type is 0 for stored and 8 for deflated, and the encrypted field is
    // flag bit 0.
    const TRun p = Run(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile\n"
                        "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                        "    print(f'{i.filename}|{i.compress_type}|{i.flag_bits & 1}|{i.CRC}|{i.compress_size}')\n"),
         archive});
    EXPECT_EQ(p.Exit, 0) << p.Output.toStdString();
    return p.Output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The exit code is not checked and stderr is never read, so a failed extraction shows up only as
// missing or short contents.
inline QByteArray Extract(const QString &archive, const QString &entry, const QString &password = QString())
{
    QStringList arguments{QStringLiteral("-p")};
    if (!password.isEmpty())
        arguments << QStringLiteral("-P") << password;
    arguments << archive << entry;
    QProcess process;
    process.start(QStringLiteral("unzip"), arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// Records the component's reports as short lines.
struct TRecorder
{
    // Progress kinds in order; runs of one repeated kind are collapsed, see Attach.
    QStringList Events;
    // Each message's code and text, in order of arrival.
    QList<QPair<int, QString>> Messages;
    // The name passed with each NewFile event.
    QStringList NewFiles;

    void Attach(TZipMaster &zip)
    {
        // The kind is cast to an index into names, so this table has to follow the declaration
        // order of TZipProgressKind.
        zip.OnProgress = [this](TZipProgressKind kind, const QString &name, qint64 number) {
            static const char *const names[] = {
                "NewFile",           "ProgressUpdate", "EndOfBatch", "TotalFiles2Process",
                "TotalSize2Process", "NewExtra",       "ExtraUpdate"};
            const QString text = QString::fromLatin1(names[static_cast<int>(kind)]);
            // A kind repeating the last entry is dropped, except NewFile, which is recorded every
            // time. For example, NewFile, ProgressUpdate, ProgressUpdate, NewFile records three
            // events.
            if (Events.isEmpty() || Events.last() != text || kind == TZipProgressKind::NewFile)
                Events << text;
            if (kind == TZipProgressKind::NewFile)
                NewFiles << name;
            (void)number;
        };
        zip.OnMessage = [this](int code, const QString &text) { Messages.append({code, text}); };
    }
    // Linear search over Messages; true if any recorded message has this code.
    bool HasCode(int code) const
    {
        for (const auto &m : Messages)
            if (m.first == code)
                return true;
        return false;
    }
};

} // namespace ZipTest
