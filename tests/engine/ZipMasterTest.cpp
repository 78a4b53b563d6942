/*
 * End-to-end tests of TZipMaster's Add and Test on a small source tree, checked with independent
 * tools through the ZipTestTools helpers. The fixture writes a hidden file, a file without an
 * extension, a file in a subfolder and one in a deeper folder the masks do not reach. It also
 * attaches a TRecorder that collects messages, events and the names of compressed files. The tests
 * cover every compression level with and without traditional ZIP encryption, mask matching, the
 * order of reports, updates that append changed entries, the ZIP64 end record and archives from
 * Info-ZIP. They also cover failures: a file size limit, damaged bytes, wrong passwords, files
 * that grow or vanish, and cancelling. Several use OnProgress to change source files at a chosen
 * step of Add.
 */
#include "ZipTestTools.h"

#include "engine/zip/TZipCrypto.h"
#include "engine/zip/TZipDirectory.h"
#include "engine/zip/TZipFileSpecs.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <zip.h>

#include <csignal>
#include <sys/resource.h>

using namespace ZipTest;

namespace {

class ZipMasterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        // The deeper folder holds nicht.txt, which the fixture's masks must not reach.
        ASSERT_TRUE(QDir(Root.path()).mkpath(QStringLiteral("Quelle/Unterordner/tiefer")));
        ASSERT_TRUE(QDir(Root.path()).mkpath(QStringLiteral("Ziel")));
        ASSERT_TRUE(QDir(Root.path()).mkpath(QStringLiteral("Temp")));
        WriteFile(Src(QStringLiteral("brief.txt")), Text(2000, QStringLiteral("brief")), 1700000000);
        WriteFile(Src(QStringLiteral("Übersicht äöü ß.txt")), Text(50, QStringLiteral("umlaut")), 1700000000);
        WriteFile(Src(QStringLiteral(".versteckt")), "geheim", 1700000000);
        WriteFile(Src(QStringLiteral("ohne_punkt")), Noise(300000, 7), 1700000000);
        WriteFile(Src(QStringLiteral("Unterordner/bild.dat")), Noise(200000, 8), 1700000000);
        WriteFile(Src(QStringLiteral("Unterordner/tiefer/nicht.txt")), "nicht dabei", 1700000000);
        Zip.TempDir = Root.filePath(QStringLiteral("Temp"));
        Zip.ZipFileName = Root.filePath(QStringLiteral("Ziel/B0000.zip"));
        // One mask for the source folder and one for its first subfolder.
        Zip.FSpecArgs = {Src(QStringLiteral("*.*")), Src(QStringLiteral("Unterordner/*.*"))};
        Zip.AddOptions = AddDirNames | AddHiddenFiles;
        Rec.Attach(Zip);
    }

    QString Src(const QString &name) const { return Root.filePath(QStringLiteral("Quelle/") + name); }
    // The entry name Add stores for a source file: its absolute path without the leading slash.
    QString Entry(const QString &name) const { return Src(name).mid(1); }
    // Entries returns one line per entry with fields separated by '|', the first being the name;
    // the names are sorted for comparison.
    QStringList Names() const
    {
        QStringList names;
        for (const QString &line : Entries(Zip.ZipFileName))
            names << line.section(QLatin1Char('|'), 0, 0);
        names.sort();
        return names;
    }

    QTemporaryDir Root;
    TZipMaster Zip;
    TRecorder Rec;
};

TEST_F(ZipMasterTest, EveryLevelPlainAndEncryptedIsReadByIndependentTools)
{
    struct TCase
    {
        int Level;
        QString Password;
    };
    const TCase cases[] = {{0, {}},
                           {1, {}},
                           {2, {}},
                           {3, {}},
                           {4, {}},
                           {5, {}},
                           {6, {}},
                           {7, {}},
                           {8, {}},
                           {9, {}},
                           {0, QStringLiteral("Geheim!")},
                           {5, QStringLiteral("Geheim!")},
                           {9, QStringLiteral("pässwort")}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Level);
        // Each case writes a fresh archive.
        QFile::remove(Zip.ZipFileName);
        Zip.AddCompLevel = c.Level;
        Zip.Password = c.Password;
        // Only a non-empty password turns on AddEncrypt.
        Zip.AddOptions = AddDirNames | AddHiddenFiles | (c.Password.isEmpty() ? 0u : unsigned(AddEncrypt));
        ASSERT_EQ(Zip.Add(), 0) << (Rec.Messages.isEmpty() ? "" : Rec.Messages.last().second.toStdString());
        ExpectReadersAccept(Zip.ZipFileName, c.Password);
        for (const QString &line : Entries(Zip.ZipFileName)) {
            const QStringList f = line.split(QLatin1Char('|'));
            // Field 1 is the method: 0 (stored) at level 0 and 8 (deflate) at every other level.
            // Field 2 is 1 for encrypted entries.
            EXPECT_EQ(f[1], c.Level == 0 ? QStringLiteral("0") : QStringLiteral("8")) << line.toStdString();
            EXPECT_EQ(f[2], c.Password.isEmpty() ? QStringLiteral("0") : QStringLiteral("1")) << line.toStdString();
        }
        // The non-ASCII name must come out by its entry name with its content intact.
        EXPECT_EQ(Extract(Zip.ZipFileName, Entry(QStringLiteral("Übersicht äöü ß.txt")), c.Password),
                  Text(50, QStringLiteral("umlaut")));
        // Test returns its error count, which must be 0 for every case.
        EXPECT_EQ(Zip.Test(), 0);
    }
    // Nothing is left behind in the working folder.
    EXPECT_TRUE(QDir(Zip.TempDir).isEmpty());
}

TEST_F(ZipMasterTest, IncompressibleAndEmptyFilesCostAlmostNothingExtra)
{
    // Data that would not shrink stays deflated (in stored blocks), so the archive's method is the same throughout
    // and the workers' encryption applies to it too.
    WriteFile(Src(QStringLiteral("leer.txt")), QByteArray(), 1700000000);
    for (const QString &password : {QString(), QStringLiteral("Kennwort")}) {
        SCOPED_TRACE(password.toStdString());
        QFile::remove(Zip.ZipFileName);
        Zip.AddCompLevel = 5;
        Zip.Password = password;
        Zip.AddOptions = AddDirNames | AddHiddenFiles | (password.isEmpty() ? 0u : unsigned(AddEncrypt));
        ASSERT_EQ(Zip.Add(), 0);
        ExpectReadersAccept(Zip.ZipFileName, password);
        // An encrypted entry carries the 12-byte encryption header in front of its data.
        const qint64 header = password.isEmpty() ? 0 : 12;
        // A deflate stored block holds at most 65535 bytes and adds 5 bytes of framing. 300000
        // bytes need 5 blocks, so the limit is 300025 plus the header. An empty file is allowed
        // one 5-byte block plus the header.
        const QMap<QString, qint64> limits{{Entry(QStringLiteral("ohne_punkt")), 300000 + 5 * 5 + header},
                                           {Entry(QStringLiteral("leer.txt")), 5 + header}};
        for (const QString &line : Entries(Zip.ZipFileName)) {
            const QStringList f = line.split(QLatin1Char('|'));
            if (!limits.contains(f[0]))
                continue;
            EXPECT_EQ(f[1], QStringLiteral("8")) << line.toStdString();
            // Field 4 is the compressed size.
            EXPECT_LE(f[4].toLongLong(), limits[f[0]]) << line.toStdString();
        }
        EXPECT_EQ(Extract(Zip.ZipFileName, Entry(QStringLiteral("ohne_punkt")), password), Noise(300000, 7));
        EXPECT_EQ(Extract(Zip.ZipFileName, Entry(QStringLiteral("leer.txt")), password), QByteArray());
        EXPECT_EQ(Zip.Test(), 0);
    }
}

TEST_F(ZipMasterTest, NamesKeepTheirPathAndMasksDoNotDescend)
{
    ASSERT_EQ(Zip.Add(), 0);
    // nicht.txt is left out because neither mask reaches the deeper folder. ohne_punkt is included
    // although "*.*" has a dot and its name does not.
    QStringList expected{Entry(QStringLiteral("brief.txt")), Entry(QStringLiteral("Übersicht äöü ß.txt")),
                         Entry(QStringLiteral(".versteckt")), Entry(QStringLiteral("ohne_punkt")),
                         Entry(QStringLiteral("Unterordner/bild.dat"))};
    expected.sort();
    EXPECT_EQ(Names(), expected);
    // No entry name starts with a slash.
    EXPECT_FALSE(Names().first().startsWith(QLatin1Char('/')));

    // Without the hidden flag the dot file stays out; a single file may be named on its own.
    QFile::remove(Zip.ZipFileName);
    Zip.AddOptions = AddDirNames;
    // A full path to a single file in the deeper folder is accepted alongside a mask.
    Zip.FSpecArgs = {Src(QStringLiteral("*.txt")), Src(QStringLiteral("Unterordner/tiefer/nicht.txt"))};
    ASSERT_EQ(Zip.Add(), 0);
    expected = QStringList{Entry(QStringLiteral("brief.txt")), Entry(QStringLiteral("Übersicht äöü ß.txt")),
                           Entry(QStringLiteral("Unterordner/tiefer/nicht.txt"))};
    expected.sort();
    EXPECT_EQ(Names(), expected);

    // Nothing to pack: a clear message and no archive.
    QFile::remove(Zip.ZipFileName);
    Zip.FSpecArgs = {Src(QStringLiteral("*.nichts"))};
    // When the masks match nothing, Add returns 1 and writes no file.
    EXPECT_EQ(Zip.Add(), 1);
    EXPECT_TRUE(Rec.HasCode(zmNoFiles));
    EXPECT_FALSE(QFileInfo::exists(Zip.ZipFileName));
}

TEST_F(ZipMasterTest, MasksMatchLikeWildcards)
{
    struct TCase
    {
        const char *Name;
        const char *Mask;
        bool Match;
    };
    // "*.*" matches a name without a dot, "?" stands for exactly one character, "*.txt" must match
    // at the end, and case counts.
    const TCase cases[] = {{"a.txt", "*.*", true},   {"README", "*.*", true},    {"a.txt", "*.txt", true},
                           {"a.txt", "?.txt", true}, {"ab.txt", "?.txt", false}, {"a.txt.bak", "*.txt", false},
                           {"a.TXT", "*.txt", false}};
    for (const TCase &c : cases)
        EXPECT_EQ(TZipFileSpecs::MatchesMask(QString::fromUtf8(c.Name), QString::fromUtf8(c.Mask)), c.Match)
            << c.Name << " " << c.Mask;
}

TEST_F(ZipMasterTest, ReportsInTheOrderTheEngineExpects)
{
    // Trace adds trace messages, checked below.
    Zip.Trace = true;
    ASSERT_EQ(Zip.Add(), 0);
    // One NewFile and ProgressUpdate pair for each of the five files, then NewExtra, ExtraUpdate
    // and EndOfBatch once each.
    const QStringList expectedAdd{QStringLiteral("TotalFiles2Process"),
                                  QStringLiteral("TotalSize2Process"),
                                  QStringLiteral("NewFile"),
                                  QStringLiteral("ProgressUpdate"),
                                  QStringLiteral("NewFile"),
                                  QStringLiteral("ProgressUpdate"),
                                  QStringLiteral("NewFile"),
                                  QStringLiteral("ProgressUpdate"),
                                  QStringLiteral("NewFile"),
                                  QStringLiteral("ProgressUpdate"),
                                  QStringLiteral("NewFile"),
                                  QStringLiteral("ProgressUpdate"),
                                  QStringLiteral("NewExtra"),
                                  QStringLiteral("ExtraUpdate"),
                                  QStringLiteral("EndOfBatch")};
    EXPECT_EQ(Rec.Events, expectedAdd);
    EXPECT_EQ(Rec.NewFiles.size(), 5);
    EXPECT_TRUE(Rec.NewFiles.contains(Src(QStringLiteral("Übersicht äöü ß.txt"))));
    // Trace lines come with code 0 and no error was reported.
    EXPECT_FALSE(Rec.Messages.isEmpty());
    for (const auto &m : Rec.Messages)
        EXPECT_EQ(m.first, 0);

    Rec.Events.clear();
    Rec.NewFiles.clear();
    // Test reports the same five files as NewFile events, starting with TotalSize2Process rather
    // than TotalFiles2Process.
    ASSERT_EQ(Zip.Test(), 0);
    EXPECT_EQ(Rec.NewFiles.size(), 5);
    EXPECT_EQ(Rec.Events.first(), QStringLiteral("TotalSize2Process"));
    EXPECT_EQ(Rec.Events.last(), QStringLiteral("EndOfBatch"));
    EXPECT_EQ(Rec.Events.count(QStringLiteral("NewFile")), 5);
}

TEST_F(ZipMasterTest, UpdateReplacesNewerAddsNewAndCopiesTheRest)
{
    for (const QString &password : {QString(), QStringLiteral("Kennwort")}) {
        SCOPED_TRACE(password.toStdString());
        QFile::remove(Zip.ZipFileName);
        // Each pass starts from the original brief.txt and no neu.txt, because the pass before
        // changed both.
        WriteFile(Src(QStringLiteral("brief.txt")), Text(2000, QStringLiteral("brief")), 1700000000);
        QFile::remove(Src(QStringLiteral("neu.txt")));
        Zip.Password = password;
        Zip.AddOptions = AddDirNames | AddHiddenFiles | (password.isEmpty() ? 0u : unsigned(AddEncrypt));
        ASSERT_EQ(Zip.Add(), 0);
        const QStringList before = Entries(Zip.ZipFileName);

        // The later modification time marks brief.txt as newer than its entry.
        WriteFile(Src(QStringLiteral("brief.txt")), Text(10, QStringLiteral("neuer Brief")), 1700000100);
        WriteFile(Src(QStringLiteral("neu.txt")), "ganz neu", 1700000100);
        Rec.NewFiles.clear();
        Zip.AddOptions |= AddUpdate;
        // Only the two changed files may be compressed again; the rest are copied.
        ASSERT_EQ(Zip.Add(), 0);
        QStringList compressed = Rec.NewFiles;
        compressed.sort();
        EXPECT_EQ(compressed, (QStringList{Src(QStringLiteral("brief.txt")), Src(QStringLiteral("neu.txt"))}));
        ExpectReadersAccept(Zip.ZipFileName, password);
        ExpectNoStaleBytes(Zip.ZipFileName);
        EXPECT_EQ(Extract(Zip.ZipFileName, Entry(QStringLiteral("brief.txt")), password),
                  Text(10, QStringLiteral("neuer Brief")));
        EXPECT_EQ(Extract(Zip.ZipFileName, Entry(QStringLiteral("neu.txt")), password), QByteArray("ganz neu"));
        // The untouched entries are the same stored bytes as before (same checksum and compressed size).
        const QStringList after = Entries(Zip.ZipFileName);
        // The one extra line is neu.txt's; brief.txt's line is left out of the comparison below
        // because it changed.
        EXPECT_EQ(after.size(), before.size() + 1);
        for (const QString &line : before) {
            if (!line.startsWith(Entry(QStringLiteral("brief.txt")) + QLatin1Char('|'))) {
                EXPECT_TRUE(after.contains(line)) << line.toStdString();
            }
        }
        EXPECT_EQ(Zip.Test(), 0);
    }
}

TEST_F(ZipMasterTest, AnUpdateAppendsWhatChangedAndLeavesNoStaleBytes)
{
    // Small files come encrypted from the workers, a large one is encrypted as it is appended.
    const QString large = Src(QStringLiteral("groß.dat"));
    for (const QString &password : {QString(), QStringLiteral("Kennwort")}) {
        SCOPED_TRACE(password.toStdString());
        QFile::remove(Zip.ZipFileName);
        WriteFile(large, Text(400000, QStringLiteral("groß")), 1700000000);
        WriteFile(Src(QStringLiteral("ohne_punkt")), Noise(300000, 7), 1700000000);
        Zip.Password = password;
        Zip.AddOptions = AddDirNames | AddHiddenFiles | (password.isEmpty() ? 0u : unsigned(AddEncrypt));
        ASSERT_EQ(Zip.Add(), 0);
        // Size of the fresh archive, used as the reference for growth across the updates.
        const qint64 whole = QFileInfo(Zip.ZipFileName).size();
        Zip.AddOptions |= AddUpdate;

        // The changed files' new entries follow the kept ones; the replaced entries' bytes are gone, so every
        // reader, 7-Zip too, sees each name once.
        for (int round = 1; round <= 2; ++round) {
            // Each round gives ohne_punkt new noise and a later time. Only round 1 changes
            // groß.dat as well, so round 2 copies its round-1 entry.
            WriteFile(Src(QStringLiteral("ohne_punkt")), Noise(300000, 20 + round), 1700000000 + 100 * round);
            if (round == 1)
                WriteFile(large, Text(400000, QStringLiteral("größer")), 1700000100);
            ASSERT_EQ(Zip.Add(), 0);
            // If the replaced entries' bytes stayed behind, each round would add about 300000
            // bytes of incompressible noise. A bound of 50000 over the first size rules that out.
            EXPECT_LT(QFileInfo(Zip.ZipFileName).size(), whole + 50000);
            ExpectReadersAccept(Zip.ZipFileName, password);
            ExpectNoStaleBytes(Zip.ZipFileName);
            EXPECT_EQ(Extract(Zip.ZipFileName, Entry(QStringLiteral("ohne_punkt")), password),
                      Noise(300000, 20 + round));
            EXPECT_EQ(Extract(Zip.ZipFileName, Entry(QStringLiteral("groß.dat")), password),
                      Text(400000, QStringLiteral("größer")));
            // Six names, each once: the five fixture files and groß.dat.
            EXPECT_EQ(Names().size(), 6);
            EXPECT_EQ(Zip.Test(), 0);
        }
        QFile::remove(large);
    }
}

TEST_F(ZipMasterTest, MoreEntriesThanThePlainEndRecordCountsAreWrittenUpdatedAndTested)
{
    // 65,535 and more entries need the ZIP64 end record; the entries themselves stay plain.
    constexpr int Files = 65540;
    const QString many = Root.filePath(QStringLiteral("Viele"));
    for (int folder = 0; folder < 2; ++folder) {
        const QString dir = many + QStringLiteral("/Ordner%1/").arg(folder);
        ASSERT_TRUE(QDir().mkpath(dir));
        // Half the files go in each folder, with names zero-padded to five digits. Every tenth
        // file gets one line and the rest stay empty.
        for (int i = 0; i < Files / 2; ++i) {
            QFile file(dir + QStringLiteral("Datei%1.txt").arg(i, 5, 10, QLatin1Char('0')));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            if (i % 10 == 0)
                file.write(QByteArray::number(i) + '\n');
        }
    }
    Zip.FSpecArgs = {many + QStringLiteral("/Ordner0/*.*"), many + QStringLiteral("/Ordner1/*.*")};
    ASSERT_EQ(Zip.Add(), 0);
    TZipDirectory directory;
    ASSERT_TRUE(directory.Read(Zip.ZipFileName));
    EXPECT_EQ(directory.Records().size(), std::size_t(Files));

    const QString changed = many + QStringLiteral("/Ordner1/Datei00010.txt");
    // A later time than the first run, so the update replaces this entry.
    WriteFile(changed, "geändert\n", 1800000000);
    WriteFile(many + QStringLiteral("/Ordner1/neu.txt"), "neu\n", 1800000000);
    Zip.AddOptions |= AddUpdate;
    ASSERT_EQ(Zip.Add(), 0);
    ExpectReadersAccept(Zip.ZipFileName);
    ExpectNoStaleBytes(Zip.ZipFileName);
    ASSERT_TRUE(directory.Read(Zip.ZipFileName));
    // One more record, for neu.txt; the changed file replaces its own entry.
    EXPECT_EQ(directory.Records().size(), std::size_t(Files + 1));
    EXPECT_EQ(Extract(Zip.ZipFileName, changed.mid(1)), QByteArray("geändert\n"));
    EXPECT_EQ(Zip.Test(), 0);
}

TEST_F(ZipMasterTest, AnUpdateThatCannotBeWrittenLeavesTheArchiveAsItWas)
{
    // The working file hits a size limit while the old entries are copied, or while the new ones are appended.
    WriteFile(Src(QStringLiteral("ohne_punkt")), Noise(3000000, 7), 1700000000);
    ASSERT_EQ(Zip.Add(), 0);
    QFile original(Zip.ZipFileName);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    WriteFile(Src(QStringLiteral("ohne_punkt")), Noise(3000000, 8), 1700000100);
    Zip.AddOptions |= AddUpdate;

    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The updated archive is as large as the old one (the replaced entry's bytes do not stay): a limit just below
    // lets the old entries through and stops the update at its end.
    for (const rlim_t limit : {rlim_t(before.size() / 2), rlim_t(before.size() - 10)}) {
        SCOPED_TRACE(limit);
        Rec.Messages.clear();
        // Only the soft limit is lowered, so it can be raised back to the saved value.
        rlimit small = saved;
        small.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const int errors = Zip.Add();
        // The limit is restored before any check, so a failing assertion cannot leave the process
        // limited.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_GT(errors, 0);
        EXPECT_TRUE(Rec.HasCode(zmCreateFailed));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // The archive is byte for byte what it was before.
        EXPECT_EQ(original.readAll(), before);
        original.close();
        // The working file is removed after the failure.
        EXPECT_TRUE(QDir(Zip.TempDir).isEmpty());
    }
    ::signal(SIGXFSZ, SIG_DFL);
    // With room again the update goes through.
    EXPECT_EQ(Zip.Add(), 0);
    // With the limit gone, the update carries the new content.
    EXPECT_EQ(Extract(Zip.ZipFileName, Entry(QStringLiteral("ohne_punkt"))), Noise(3000000, 8));
}

TEST_F(ZipMasterTest, TheTestReadsAVeryLargeEntryInStepsAndFindsDamageInIt)
{
    // 130 MB of a repeated 16 KB pattern shrink to little, but the entry is too large to be held in memory: it
    // streams. (Zeros would not do: a damaged distance still copies zeros.)
    const QString large = Src(QStringLiteral("muster.bin"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray pattern = Noise(16384, 5);
        // 130 * 64 writes of 16384 bytes make 130 MiB.
        for (int i = 0; i < 130 * 64; ++i)
            ASSERT_EQ(file.write(pattern), pattern.size());
    }
    for (const QString &password : {QString(), QStringLiteral("Kennwort")}) {
        SCOPED_TRACE(password.toStdString());
        QFile::remove(Zip.ZipFileName);
        Zip.Password = password;
        Zip.AddCompLevel = 5;
        Zip.AddOptions = AddDirNames | AddHiddenFiles | (password.isEmpty() ? 0u : unsigned(AddEncrypt));
        ASSERT_EQ(Zip.Add(), 0);
        Rec.Messages.clear();
        // The undamaged archive passes first, so the failure below comes from the changed byte
        // alone.
        EXPECT_EQ(Zip.Test(), 0);

        // One byte in the middle of the entry's stored data changed.
        const TRun where = ZipTest::Run(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral("-c"),
                                         QStringLiteral("import sys, struct, zipfile\n"
                                                        "i = zipfile.ZipFile(sys.argv[1]).getinfo(sys.argv[2])\n"
                                                        "f = open(sys.argv[1], 'rb'); f.seek(i.header_offset)\n"
                                                        "h = f.read(30); n, e = struct.unpack('<HH', h[26:30])\n"
                                                        "print(i.header_offset + 30 + n + e + i.compress_size // 2)\n"),
                                         Zip.ZipFileName, Entry(QStringLiteral("muster.bin"))});
        const qint64 offset = where.Output.trimmed().toLongLong();
        ASSERT_GT(offset, 0) << where.Output.toStdString();
        QFile archive(Zip.ZipFileName);
        ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
        ASSERT_TRUE(archive.seek(offset));
        char byte = 0;
        ASSERT_TRUE(archive.getChar(&byte));
        ASSERT_TRUE(archive.seek(offset));
        // XOR with 0x55 changes four bits of the byte.
        ASSERT_TRUE(archive.putChar(static_cast<char>(byte ^ 0x55)));
        archive.close();
        // Test returns 1: one damaged entry.
        EXPECT_EQ(Zip.Test(), 1);
        EXPECT_TRUE(Rec.HasCode(zmCrcError) || Rec.HasCode(zmEntryError) || Rec.HasCode(zmPasswordError));
    }
    QFile::remove(large);
}

TEST_F(ZipMasterTest, AnArchiveMadeByInfoZipIsUpdatedWithItsEntriesAndCommentKept)
{
    // Info-ZIP writes extra fields that differ between the entries and the directory, and a comment.
    const QString archive = Root.filePath(QStringLiteral("Ziel/info.zip"));
    QProcess zip;
    zip.setWorkingDirectory(Root.path());
    // -z makes zip read the archive comment from standard input, ended by a line holding a single
    // dot.
    zip.start(QStringLiteral("zip"),
              {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-z"), archive, QStringLiteral("Quelle")});
    ASSERT_TRUE(zip.waitForStarted());
    zip.write("Wochensicherung\n.\n");
    zip.closeWriteChannel();
    ASSERT_TRUE(zip.waitForFinished());
    ASSERT_EQ(zip.exitCode(), 0);
    const int before = Entries(archive).size();

    Zip.ZipFileName = archive;
    Zip.AddOptions |= AddUpdate;
    ASSERT_EQ(Zip.Add(), 0);
    ExpectReadersAccept(archive);
    // zip stored names relative to Root ("Quelle/..."), while ours are absolute paths without the
    // leading slash. None match, so the five fixture files are added as new entries beside the
    // kept ones.
    EXPECT_EQ(Entries(archive).size(), before + 5);
    // Info-ZIP's own entry is still there with its content.
    EXPECT_EQ(Extract(archive, QStringLiteral("Quelle/brief.txt")), Text(2000, QStringLiteral("brief")));
    EXPECT_EQ(Extract(archive, Entry(QStringLiteral("brief.txt"))), Text(2000, QStringLiteral("brief")));
    const TRun comment = ZipTest::Run(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).comment.decode())"), archive});
    // The archive comment survives the update.
    EXPECT_EQ(comment.Output.trimmed(), QStringLiteral("Wochensicherung"));
    EXPECT_EQ(Zip.Test(), 0);
}

TEST_F(ZipMasterTest, TestFindsDamageAndWrongPasswords)
{
    Zip.Password = QStringLiteral("richtig");
    Zip.AddOptions |= AddEncrypt;
    ASSERT_EQ(Zip.Add(), 0);
    Zip.Password = QStringLiteral("falsch");
    // A wrong password gives at least one error.
    EXPECT_GT(Zip.Test(), 0);
    EXPECT_TRUE(Rec.HasCode(zmPasswordError));

    // A password handler that knows better gets its chance.
    Rec.Messages.clear();
    // The handler's password replaces the wrong one, and Test then passes.
    Zip.OnPasswordError = [](QString &password) { password = QStringLiteral("richtig"); };
    EXPECT_EQ(Zip.Test(), 0);

    // A damaged byte is found: in stored data by the checksum, in deflated data by the checksum or the inflater.
    Zip.Password.clear();
    Zip.AddOptions = AddDirNames | AddHiddenFiles;
    // A single file is packed, so the damaged byte can only belong to brief.txt.
    Zip.FSpecArgs = {Src(QStringLiteral("brief.txt"))};
    for (const int level : {0, 9}) {
        SCOPED_TRACE(level);
        Zip.AddCompLevel = level;
        QFile::remove(Zip.ZipFileName);
        ASSERT_EQ(Zip.Add(), 0);
        QFile file(Zip.ZipFileName);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // At level 0 the text is stored as is, so one of its lines can be found in the archive. At
        // level 9 the middle of the file lies in deflated data.
        const qsizetype at = level == 0 ? bytes.indexOf("brief Zeile 1000") : bytes.size() / 2;
        ASSERT_GT(at, 0);
        // The whole archive is read, changed in memory and written back from offset 0.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
        file.seek(0);
        file.write(bytes);
        file.close();
        Rec.Messages.clear();
        EXPECT_EQ(Zip.Test(), 1);
        // At level 0 only the checksum can find the damage; deflated data may also be rejected by
        // the inflater.
        EXPECT_TRUE(Rec.HasCode(zmCrcError) || (level > 0 && Rec.HasCode(zmEntryError)));
        // An unencrypted archive gives no password error.
        EXPECT_FALSE(Rec.HasCode(zmPasswordError));
    }
}

// Many small encrypted entries are deciphered several at once: damage in one of them is reported for that entry
// alone, whether it hits the encryption header (a wrong password for that entry) or the data.
TEST_F(ZipMasterTest, DamageInOneOfManySmallEncryptedEntriesIsReportedForThatEntryAlone)
{
    ASSERT_TRUE(QDir(Root.path()).mkpath(QStringLiteral("Quelle/viele")));
    // Twelve files, each 50 lines longer than the one before: 200, 250, up to 750 lines.
    for (int i = 0; i < 12; ++i)
        WriteFile(Src(QStringLiteral("viele/Datei%1.txt").arg(i, 2, 10, QLatin1Char('0'))),
                  Text(200 + 50 * i, QStringLiteral("Datei %1").arg(i)), 1700000000);
    Zip.FSpecArgs = {Src(QStringLiteral("viele/*.*"))};
    Zip.Password = QStringLiteral("richtig");
    Zip.AddOptions |= AddEncrypt;
    struct Case
    {
        const char *Where;
        qint64 Shift; // from the start of the entry's stored bytes; -1: their middle
    };
    // HeaderSize - 1 is the encryption header's last byte, the one checked against the password
    // after decryption, so damage there is a password error for that entry. -1 hits the middle of
    // its data.
    for (const Case &c : {Case{"header", TZipCrypto::HeaderSize - 1}, Case{"data", -1}}) {
        SCOPED_TRACE(c.Where);
        QFile::remove(Zip.ZipFileName);
        ASSERT_EQ(Zip.Add(), 0);
        TZipDirectory directory;
        ASSERT_TRUE(directory.Read(Zip.ZipFileName));
        // Datei07.txt sits among the others, so its neighbours are deciphered together with it.
        const int index = directory.Find(Entry(QStringLiteral("viele/Datei07.txt")).toUtf8());
        ASSERT_GE(index, 0);
        const TZipDirectory::TRecord &record = directory.Records()[static_cast<std::size_t>(index)];
        QFile file(Zip.ZipFileName);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // DataOffset gives where the entry's stored bytes start after its local header.
        const qint64 start = TZipDirectory::DataOffset(file.handle(), record);
        ASSERT_GT(start, 0);
        const qint64 at = start + (c.Shift < 0 ? record.CompSize / 2 : c.Shift);
        file.seek(at);
        const char byte = static_cast<char>(file.read(1)[0] ^ 0x55);
        file.seek(at);
        file.write(&byte, 1);
        file.close();
        Rec.Messages.clear();
        EXPECT_EQ(Zip.Test(), 1);
        // Exactly one message, so the other eleven entries deciphered alongside are not affected.
        ASSERT_EQ(Rec.Messages.size(), 1);
        EXPECT_TRUE(Rec.Messages[0].second.contains(QStringLiteral("Datei07.txt")))
            << Rec.Messages[0].second.toStdString();
        if (c.Shift >= 0) {
            // Only damage to the header must give the password code; damage to the data may give
            // any code.
            EXPECT_EQ(Rec.Messages[0].first, int(zmPasswordError));
        }
    }
}

TEST_F(ZipMasterTest, AFileThatGrowsWhileReadIsReportedAndNotOfferedForDeletion)
{
    // A file grows after it was found (before the workers read it), or when its turn comes (perhaps after they read
    // it), or while it is read: a large file is read in blocks, or, when only stored, as libzip writes it.
    struct TCase
    {
        int Lines;
        int Level;
        TZipProgressKind GrowOn;
    };
    const QString grows = Src(QStringLiteral("wächst.log"));
    // Two cases with 2000 lines grow the file at the totals or at its own NewFile. Two with 400000
    // lines grow it during its ProgressUpdate, once compressed and once only stored.
    for (const TCase c :
         {TCase{2000, 1, TZipProgressKind::TotalFiles2Process}, TCase{2000, 1, TZipProgressKind::NewFile},
          TCase{400000, 1, TZipProgressKind::ProgressUpdate}, TCase{400000, 0, TZipProgressKind::ProgressUpdate}}) {
        SCOPED_TRACE(c.Lines);
        QFile::remove(Zip.ZipFileName);
        Rec.Messages.clear();
        WriteFile(grows, Text(c.Lines, QStringLiteral("log")));
        WriteFile(Src(QStringLiteral("brief.txt")), Text(2000, QStringLiteral("brief")), 1700000000);
        bool grown = false;
        Zip.OnProgress = [&](TZipProgressKind kind, const QString &name, qint64) {
            // Events with an empty name, such as the totals, count for this file too. `grown`
            // makes sure the file grows only once.
            if (kind == c.GrowOn && (name.isEmpty() || name == grows) && !grown) {
                grown = true;
                QFile file(grows);
                ASSERT_TRUE(file.open(QIODevice::Append));
                file.write(Text(1000, QStringLiteral("mehr")));
            }
        };
        Zip.AddCompLevel = c.Level;
        // With AddMove the stored source files become candidates for deletion.
        Zip.AddOptions |= AddMove;
        // Add reports no error: the change in size comes as a message with code 0.
        ASSERT_EQ(Zip.Add(), 0);
        ASSERT_TRUE(grown);
        bool reported = false;
        for (const auto &m : Rec.Messages)
            reported =
                reported || (m.first == 0 && m.second.contains(QStringLiteral("file size changed while zipping")) &&
                             m.second.contains(grows));
        EXPECT_TRUE(reported);
        ExpectReadersAccept(Zip.ZipFileName);
        // The grown file is not among those offered for deletion.
        EXPECT_FALSE(Zip.StoredFiles().contains(grows));
        EXPECT_TRUE(Zip.StoredFiles().contains(Src(QStringLiteral("brief.txt"))));
        // Moving deletes only after the caller decides, and only what was stored unchanged.
        EXPECT_TRUE(QFileInfo::exists(Src(QStringLiteral("brief.txt"))));
        // DeleteStoredFiles returns its error count, 0 here, and removes brief.txt but not the
        // grown file.
        EXPECT_EQ(Zip.DeleteStoredFiles(), 0);
        EXPECT_FALSE(QFileInfo::exists(Src(QStringLiteral("brief.txt"))));
        EXPECT_TRUE(QFileInfo::exists(grows));
    }
}

TEST_F(ZipMasterTest, AVanishedFileIsLeftOutWithAnError)
{
    // Files vanish before the workers read them (small and large), or, when a large file is only stored and read
    // as libzip writes it, just when its turn comes.
    struct TCase
    {
        qsizetype Size;
        int Level;
        TZipProgressKind VanishOn;
    };
    const QString gone = Src(QStringLiteral("weg.dat"));
    for (const TCase c :
         {TCase{300000, 1, TZipProgressKind::TotalFiles2Process},
          TCase{17000000, 1, TZipProgressKind::TotalFiles2Process}, TCase{17000000, 0, TZipProgressKind::NewFile}}) {
        SCOPED_TRACE(c.Size);
        QFile::remove(Zip.ZipFileName);
        Rec.Messages.clear();
        WriteFile(gone, Noise(c.Size, 3));
        Zip.OnProgress = [&](TZipProgressKind kind, const QString &name, qint64) {
            if (kind == c.VanishOn && (name.isEmpty() || name == gone))
                QFile::remove(gone);
        };
        Zip.AddCompLevel = c.Level;
        // One error, for the vanished file; the other files are still packed.
        EXPECT_EQ(Zip.Add(), 1);
        EXPECT_TRUE(Rec.HasCode(zmOpenFailed));
        ExpectReadersAccept(Zip.ZipFileName);
        EXPECT_FALSE(Names().contains(Entry(QStringLiteral("weg.dat"))));
        // The five fixture files remain.
        EXPECT_EQ(Names().size(), 5);
        // Nothing is left in the working folder after the error.
        EXPECT_TRUE(QDir(Zip.TempDir).isEmpty());
    }
}

TEST_F(ZipMasterTest, AnUpdateKeepsTheOlderCopyOfAChangedFileThatCannotBeRead)
{
    // The newer version vanishes before it is read: the archive keeps what it had instead of losing the file
    // altogether. An archive stored without compression is written whole by libzip, where no file is read before the
    // totals are out; appended updates are covered by the appender's own test.
    struct TCase
    {
        qsizetype Size;
        int Level;
        QString Password;
    };
    const QString changing = Src(QStringLiteral("ändert.dat"));
    // Both cases are only stored; the second is large and encrypted.
    for (const TCase &c : {TCase{300000, 0, {}}, TCase{17000000, 0, QStringLiteral("Kennwort")}}) {
        SCOPED_TRACE(c.Level);
        QFile::remove(Zip.ZipFileName);
        const QByteArray older = Noise(c.Size, 11);
        WriteFile(changing, older, 1700000000);
        Zip.AddCompLevel = c.Level;
        Zip.Password = c.Password;
        Zip.AddOptions = AddDirNames | AddHiddenFiles | (c.Password.isEmpty() ? 0u : unsigned(AddEncrypt));
        ASSERT_EQ(Zip.Add(), 0);

        // New content with a later time makes the update choose to replace the entry.
        WriteFile(changing, Noise(c.Size, 12), 1800000000);
        Rec.Messages.clear();
        Zip.AddOptions |= AddUpdate;
        Zip.OnProgress = [&](TZipProgressKind kind, const QString &, qint64) {
            // The new version disappears once the totals are out, before it is read.
            if (kind == TZipProgressKind::TotalFiles2Process)
                QFile::remove(changing);
        };
        // One error, for the file that could not be read; Add still completes.
        EXPECT_EQ(Zip.Add(), 1);
        // Reset so that the following Test is not affected by this callback.
        Zip.OnProgress = [](TZipProgressKind, const QString &, qint64) {};
        EXPECT_TRUE(Rec.HasCode(zmOpenFailed));
        ExpectReadersAccept(Zip.ZipFileName, c.Password);
        // The older content stays in the archive.
        EXPECT_EQ(Extract(Zip.ZipFileName, Entry(QStringLiteral("ändert.dat")), c.Password), older);
        // Six names: the five fixture files and ändert.dat.
        EXPECT_EQ(Names().size(), 6);
        EXPECT_EQ(Zip.Test(), 0);
        EXPECT_TRUE(QDir(Zip.TempDir).isEmpty());
    }
}

TEST_F(ZipMasterTest, LargeFilesAcrossTheSizeBoundRoundTrip)
{
    // At the size up to which files are compressed whole, and one byte more: a large file of several blocks, the
    // last of them one byte long.
    const qsizetype sizes[] = {16 * 1024 * 1024, 16 * 1024 * 1024 + 1};
    const QByteArray lines = Text(1000, QStringLiteral("groß"));
    QByteArray text;
    // The text grows until it reaches 16 MiB + 1 bytes, and each file takes a prefix of it.
    for (int i = 0; text.size() < sizes[1]; ++i)
        text += QByteArray::number(i) + lines;
    // Only the two large files are packed.
    Zip.FSpecArgs.clear();
    for (const qsizetype size : sizes) {
        const QString path = Src(QStringLiteral("groß-%1.txt").arg(size));
        WriteFile(path, text.left(size));
        Zip.FSpecArgs << path;
    }
    for (const QString &password : {QString(), QStringLiteral("groß")}) {
        SCOPED_TRACE(password.toStdString());
        QFile::remove(Zip.ZipFileName);
        Zip.AddCompLevel = 5;
        Zip.Password = password;
        Zip.AddOptions = AddDirNames | (password.isEmpty() ? 0u : unsigned(AddEncrypt));
        ASSERT_EQ(Zip.Add(), 0);
        ExpectReadersAccept(Zip.ZipFileName, password);
        for (const qsizetype size : sizes)
            EXPECT_EQ(Extract(Zip.ZipFileName, Src(QStringLiteral("groß-%1.txt").arg(size)).mid(1), password),
                      text.left(size));
        // The repeated text compresses, so the archive is smaller than one copy of it.
        EXPECT_LT(QFileInfo(Zip.ZipFileName).size(), text.size());
        EXPECT_EQ(Zip.Test(), 0);
        // No working file from the block-wise compression is left behind.
        EXPECT_TRUE(QDir(Zip.TempDir).isEmpty());
    }
}

TEST_F(ZipMasterTest, CancelLeavesTheDestinationAsItWas)
{
    ASSERT_EQ(Zip.Add(), 0);
    QFile original(Zip.ZipFileName);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    // New contents and later times give the update entries to replace.
    WriteFile(Src(QStringLiteral("brief.txt")), Text(3000, QStringLiteral("anders")), 1700000200);
    WriteFile(Src(QStringLiteral("ohne_punkt")), Noise(400000, 9), 1700000200);
    struct TCase
    {
        unsigned Options;
        bool Exists;
    };
    // The first case updates the existing archive, which must stay byte for byte as it was. The
    // second creates a new one, which must not appear.
    for (const TCase c : {TCase{AddDirNames | AddHiddenFiles | AddUpdate, true}, TCase{AddDirNames, false}}) {
        if (!c.Exists)
            QFile::remove(Zip.ZipFileName);
        Rec.Messages.clear();
        Zip.AddOptions = c.Options;
        // Cancelled at the second file, when the workers are already ahead.
        int started = 0;
        Zip.OnProgress = [&](TZipProgressKind kind, const QString &, qint64) {
            // Cancel is called from inside Add's own progress callback, at the second NewFile.
            if (kind == TZipProgressKind::NewFile && ++started == 2)
                Zip.Cancel();
        };
        // A cancelled Add returns a positive error count.
        EXPECT_GT(Zip.Add(), 0);
        EXPECT_TRUE(Zip.Cancelled());
        EXPECT_TRUE(Rec.HasCode(zmCancelled));
        // A cancelled Add offers no files for deletion.
        EXPECT_TRUE(Zip.StoredFiles().isEmpty());
        if (c.Exists) {
            ASSERT_TRUE(original.open(QIODevice::ReadOnly));
            EXPECT_EQ(original.readAll(), before);
            original.close();
        } else {
            EXPECT_FALSE(QFileInfo::exists(Zip.ZipFileName));
        }
        EXPECT_TRUE(QDir(Zip.TempDir).isEmpty());
    }
}

TEST_F(ZipMasterTest, AFileOver4GiBUsesZip64)
{
    // Packing 4 GiB takes about a minute on a busy machine, so this runs only when asked for.
    if (qEnvironmentVariableIsEmpty("QUARVO_LARGE_TESTS"))
        GTEST_SKIP() << "set QUARVO_LARGE_TESTS=1 to pack a sparse file of 4.4 GB";
    const QString sparse = Src(QStringLiteral("riesig.bin"));
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // resize makes a sparse file of 4400000000 bytes, above the 4294967295 that the plain ZIP
        // size fields can hold.
        ASSERT_TRUE(file.resize(4400000000));
    }
    Zip.FSpecArgs = {sparse, Src(QStringLiteral("brief.txt"))};
    Zip.AddCompLevel = 1;
    ASSERT_EQ(Zip.Add(), 0);
    const TRun size =
        ZipTest::Run(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, zipfile\n"
                                     "print(zipfile.ZipFile(sys.argv[1]).getinfo(sys.argv[2]).file_size)"),
                      Zip.ZipFileName, sparse.mid(1)});
    // Python reads the uncompressed size from the archive, which holds it in the ZIP64 field.
    EXPECT_EQ(size.Output.trimmed(), QStringLiteral("4400000000"));
    // unzip must also test the archive without errors.
    const TRun unzip = ZipTest::Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), Zip.ZipFileName});
    EXPECT_EQ(unzip.Exit, 0) << unzip.Output.toStdString();
    EXPECT_EQ(Zip.Test(), 0);
}

TEST_F(ZipMasterTest, EngineVersionIsLibzipsAsAnInteger)
{
    // Minor and micro each take two decimal digits, with major in the digits above them.
    EXPECT_EQ(TZipMaster::DllVersion(),
              LIBZIP_VERSION_MAJOR * 10000 + LIBZIP_VERSION_MINOR * 100 + LIBZIP_VERSION_MICRO);
}

} // namespace
