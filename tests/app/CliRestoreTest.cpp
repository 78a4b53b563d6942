// "archives", "versions" and "restore" of the console program on archives its own "run" wrote.

#include "support/RestoreTestSet.h"
#include "support/cloud/RcloneWebdavServer.h"
#include "support/ftp/FtpTestServers.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

using QuarvoTest::LocalTime;
using QuarvoTest::ReadBytes;
using QuarvoTest::RestoreTestSet;
using QuarvoTest::TCliResult;

// Name of the backup set that every command below addresses; the error cases use another name to
// reach the unknown-set message.
const QString Set = QStringLiteral("Daten");

// Content for the n-th backup: an 8-byte prefix, the digit and 5000 copies of the letter 'a' + n,
// so Version(1) is 5009 bytes ending in 'b's. Every version has the same length but different
// bytes, which is why the versions listing shows three rows of 5009 rather than collapsing them.
QByteArray Version(int n)
{
    return QByteArray("Fassung ") + QByteArray::number(n) + QByteArray(5000, static_cast<char>('a' + n));
}

// A set backed up three times; Brief.txt changed each time, fest.txt never.
class ThreeBackups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pins the environment before any file is written. Then fest.txt is written once and
        // Brief.txt before each of three backups, its time moving a day per run: LocalTime(n + 1,
        // 10) shows as day n + 1 at 10:00 in the listings. Run 1 therefore lands in B0000.zip and
        // run 3 in B0002.zip.
        QuarvoTest::PinEnvironment();
        set.WriteSource(QStringLiteral("fest.txt"), "bleibt", LocalTime(1, 8));
        for (int n = 1; n <= 3; ++n) {
            set.WriteSource(QStringLiteral("Brief.txt"), Version(n), LocalTime(n + 1, 10));
            // ASSERT_NO_FATAL_FAILURE returns from SetUp at the first failed backup, so no test
            // runs on a partial series.
            ASSERT_NO_FATAL_FAILURE(set.Backup());
        }
    }
    // Absolute source path of Brief.txt. The commands take it as a file argument, and a restore
    // with --to recreates that whole path below the target.
    QString Brief() const { return set.Source(QStringLiteral("Brief.txt")); }
    RestoreTestSet set;
};

TEST_F(ThreeBackups, ArchivesAreListedNewestFirst)
{
    // Expects one tab-separated line per archive with five fields: name, time, entry count, size
    // in bytes and where it lies. B0002.zip, written by the last run, comes first.
    const TCliResult result = set.Cli({QStringLiteral("archives"), Set});
    ASSERT_EQ(result.Status, 0) << result.Err.toStdString();
    const QStringList lines = result.Out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << result.Out.toStdString();
    const QStringList names{QStringLiteral("B0002.zip"), QStringLiteral("B0001.zip"), QStringLiteral("B0000.zip")};
    for (int i = 0; i < 3; ++i) {
        const QStringList fields = lines[i].split(u'\t');
        ASSERT_EQ(fields.size(), 5) << lines[i].toStdString();
        EXPECT_EQ(fields[0], names[i]);
        // Only the form day.month.year hour:minute:second is checked here, not the value.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                        .match(fields[1])
                        .hasMatch())
            << fields[1].toStdString();
        EXPECT_EQ(fields[2], QStringLiteral("3")); // Brief.txt, fest.txt and the settings file
        // The size column must equal the archive's size on disk.
        EXPECT_EQ(fields[3].toLongLong(), QFileInfo(set.Archive(names[i])).size());
        EXPECT_EQ(fields[4], QStringLiteral("lokal"));
    }
}

TEST_F(ThreeBackups, VersionsShowsEachChangeOnceAndCollapsesEqualOnes)
{
    // Brief.txt differs in every archive, so it gets one row per archive with its pinned time and
    // 5009 bytes. fest.txt is the same in all three, so its archives share one comma-joined row
    // with its 6 bytes.
    TCliResult result = set.Cli({QStringLiteral("versions"), Set, Brief()});
    ASSERT_EQ(result.Status, 0) << result.Err.toStdString();
    EXPECT_EQ(result.Out, QStringLiteral("B0002.zip\t04.03.2026 10:00:00\t5009\n"
                                         "B0001.zip\t03.03.2026 10:00:00\t5009\n"
                                         "B0000.zip\t02.03.2026 10:00:00\t5009\n"));
    result = set.Cli({QStringLiteral("versions"), Set, set.Source(QStringLiteral("fest.txt"))});
    ASSERT_EQ(result.Status, 0) << result.Err.toStdString();
    EXPECT_EQ(result.Out, QStringLiteral("B0002.zip,B0001.zip,B0000.zip\t01.03.2026 08:00:00\t6\n"));
    // A path found in no archive is an error with status 2 and a message on standard error, not an
    // empty listing.
    result = set.Cli({QStringLiteral("versions"), Set, set.Source(QStringLiteral("gibtsnicht.txt"))});
    EXPECT_EQ(result.Status, 2);
    EXPECT_TRUE(result.Err.contains(QStringLiteral("Keines der Archive enthält die Datei")))
        << result.Err.toStdString();
}

TEST_F(ThreeBackups, EachVersionRestoresToItsBytesAndTime)
{
    const QStringList archives{QStringLiteral("B0000.zip"), QStringLiteral("B0001.zip"), QStringLiteral("B0002.zip")};
    // Restores Brief.txt from each archive into its own target folder and checks bytes and
    // modification time. archives[n - 1] pairs B0000.zip with Version(1), whose time is day 2 at
    // 10:00, and so on up to B0002.zip.
    for (int n = 1; n <= 3; ++n) {
        const QString to = set.Path(QStringLiteral("zurück%1").arg(n));
        const TCliResult result = set.Cli({QStringLiteral("restore"), Set, QStringLiteral("--archive"), archives[n - 1],
                                           QStringLiteral("--to"), to, Brief()});
        ASSERT_EQ(result.Status, 0) << result.Out.toStdString() << result.Err.toStdString();
        EXPECT_TRUE(result.Out.contains(QStringLiteral("1 wiederhergestellt, 0 übersprungen, 0 fehlgeschlagen")))
            << result.Out.toStdString();
        // The target receives the file under its full source path, so the restored copy lies at to
        // + Brief().
        const QString restored = to + Brief();
        EXPECT_EQ(ReadBytes(restored), Version(n));
        EXPECT_EQ(QFileInfo(restored).lastModified(), LocalTime(n + 1, 10));
        // Only the named file comes back; fest.txt, also in every archive, must not be restored
        // with it.
        EXPECT_EQ(RestoreTestSet::FilesBelow(to).size(), 1) << RestoreTestSet::FilesBelow(to).join(u' ').toStdString();
    }
}

TEST_F(ThreeBackups, TheOriginalPlaceIsNeverOverwrittenUnasked)
{
    QuarvoTest::WriteBytes(Brief(), "hier geändert");
    // Without --to the restore writes to the original place. The source folder as pattern selects
    // both files, and since both exist they are skipped: status 1, the changed Brief.txt kept and
    // no extra file created beside them.
    const QStringList call{QStringLiteral("restore"), Set, QStringLiteral("--archive"), QStringLiteral("B0000.zip"),
                           set.Path(QStringLiteral("Quelle"))};
    TCliResult result = set.Cli(call);
    EXPECT_EQ(result.Status, 1) << result.Out.toStdString() << result.Err.toStdString();
    EXPECT_TRUE(result.Out.contains(QStringLiteral("0 wiederhergestellt, 2 übersprungen"))) << result.Out.toStdString();
    EXPECT_EQ(ReadBytes(Brief()), QByteArray("hier geändert"));
    EXPECT_EQ(RestoreTestSet::FilesBelow(set.Path(QStringLiteral("Quelle"))),
              (QStringList{QStringLiteral("Brief.txt"), QStringLiteral("fest.txt")}));

    // With --overwrite the same call replaces Brief.txt with run 1's bytes and its time, and the
    // status becomes 0.
    result = set.Cli(call + QStringList{QStringLiteral("--overwrite")});
    EXPECT_EQ(result.Status, 0) << result.Out.toStdString() << result.Err.toStdString();
    EXPECT_EQ(ReadBytes(Brief()), Version(1));
    EXPECT_EQ(QFileInfo(Brief()).lastModified(), LocalTime(2, 10));
}

TEST_F(ThreeBackups, WrongCallsAreErrors)
{
    // Each call must end with status 2 and the listed text on standard error: unknown set, unknown
    // archive, an unknown value after --from, a pattern that matches nothing, and archives without
    // a set name.
    const struct
    {
        QStringList Arguments;
        const char *Message;
    } cases[] = {
        {{QStringLiteral("restore"), QStringLiteral("Fehlt")}, "Der Backupsatz \"Fehlt\" existiert nicht."},
        {{QStringLiteral("restore"), Set, QStringLiteral("--archive"), QStringLiteral("B0007.zip")},
         "Das Archiv \"B0007.zip\" gibt es nicht."},
        {{QStringLiteral("restore"), Set, QStringLiteral("--from"), QStringLiteral("wolke")}, "Nach --from steht"},
        {{QStringLiteral("restore"), Set, QStringLiteral("/gibt/es/nicht")}, "passt keine Datei zu den Mustern"},
        {{QStringLiteral("archives")}, "Der Befehl archives erwartet den Namen eines Satzes."},
    };
    for (const auto &c : cases) {
        const TCliResult result = set.Cli(c.Arguments);
        EXPECT_EQ(result.Status, 2) << c.Arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.Err.contains(QString::fromUtf8(c.Message))) << result.Err.toStdString();
    }
}

TEST(CliRestore, EncryptedArchiveWithTheStoredPasswordAndWithAWrongOne)
{
    QuarvoTest::PinEnvironment();
    RestoreTestSet set;
    // The password is set in the settings before the backup, so the archive is written with it;
    // the restore with the stored password gives back all 100000 bytes of a.txt.
    set.Edit([](TBackupFile &record) { record.SetPassword(QStringLiteral("geheim")); });
    set.WriteSource(QStringLiteral("a.txt"), QByteArray(100000, 'x'), LocalTime(5, 9));
    set.WriteSource(QStringLiteral("b.txt"), "kurz", LocalTime(5, 9));
    ASSERT_NO_FATAL_FAILURE(set.Backup());

    const QString good = set.Path(QStringLiteral("gut"));
    TCliResult result = set.Cli({QStringLiteral("restore"), Set, QStringLiteral("--to"), good});
    ASSERT_EQ(result.Status, 0) << result.Out.toStdString() << result.Err.toStdString();
    EXPECT_EQ(ReadBytes(good + set.Source(QStringLiteral("a.txt"))), QByteArray(100000, 'x'));

    // After the stored password is changed, the same restore fails with status 2, names the
    // archive on standard error and leaves the target without any file.
    set.Edit([](TBackupFile &record) { record.SetPassword(QStringLiteral("falsch")); });
    const QString bad = set.Path(QStringLiteral("schlecht"));
    result = set.Cli({QStringLiteral("restore"), Set, QStringLiteral("--to"), bad});
    EXPECT_EQ(result.Status, 2);
    EXPECT_TRUE(result.Err.contains(
        QStringLiteral("Das Kennwort passt nicht zum Archiv \"B0000.zip\". Es wurde nichts wiederhergestellt.")))
        << result.Err.toStdString();
    EXPECT_EQ(RestoreTestSet::FilesBelow(bad), QStringList());
}

TEST(CliRestore, ADamagedEntryIsNamedAndTheOthersAreRestored)
{
    QuarvoTest::PinEnvironment();
    RestoreTestSet set;
    // A fixed 200000-byte pattern, large enough that the inverted range lies inside the entry's
    // data. The restore must then report kaputt.bin as damaged, end with status 1 and still
    // restore heil.txt.
    QByteArray noise;
    for (int i = 0; i < 200000; ++i)
        noise.append(static_cast<char>((i * 7919) % 251));
    set.WriteSource(QStringLiteral("heil.txt"), "bleibt heil", LocalTime(6, 9));
    set.WriteSource(QStringLiteral("kaputt.bin"), noise, LocalTime(6, 9));
    ASSERT_NO_FATAL_FAILURE(set.Backup());
    // Flip bytes in the middle of the entry's data.
    QByteArray archive = ReadBytes(set.Archive(QStringLiteral("B0000.zip")));
    // indexOf finds the first occurrence of the name in the archive; the 100 bytes from 1000 to
    // 1099 after it are inverted bit by bit.
    const qsizetype at = archive.indexOf("kaputt.bin");
    ASSERT_GT(at, 0);
    for (qsizetype i = at + 1000; i < at + 1100; ++i)
        archive[i] = static_cast<char>(~archive[i]);
    QuarvoTest::WriteBytes(set.Archive(QStringLiteral("B0000.zip")), archive);

    const QString to = set.Path(QStringLiteral("zurück"));
    const TCliResult result = set.Cli({QStringLiteral("restore"), Set, QStringLiteral("--to"), to});
    EXPECT_EQ(result.Status, 1) << result.Out.toStdString() << result.Err.toStdString();
    EXPECT_TRUE(result.Out.contains(set.Source(QStringLiteral("kaputt.bin")) + QStringLiteral(": beschädigt")))
        << result.Out.toStdString();
    EXPECT_EQ(ReadBytes(to + set.Source(QStringLiteral("heil.txt"))), QByteArray("bleibt heil"));
    // Neither the damaged file nor any leftover whose name contains qrestore may remain in the
    // target.
    const QStringList left = RestoreTestSet::FilesBelow(to);
    EXPECT_FALSE(left.join(u' ').contains(QStringLiteral("kaputt"))) << left.join(u' ').toStdString();
    EXPECT_FALSE(left.join(u' ').contains(QStringLiteral("qrestore"))) << left.join(u' ').toStdString();
}

TEST(CliRestore, AHostileArchiveRestoresNothingOutsideTheTarget)
{
    QuarvoTest::PinEnvironment();
    RestoreTestSet set;
    // The archive is built by hand so that its entries try to leave the target. One climbs many
    // '..' up to the outside folder, one names the outside path directly, and
    // 'gut/../../kletter.txt' would resolve from innen to the set's own folder. One is a link
    // pointing outside, and files are written through it and through a link already in the target.
    const QString outside = set.Path(QStringLiteral("draußen"));
    QDir().mkpath(outside);
    const QString to = set.Path(QStringLiteral("innen"));
    QDir().mkpath(to);
    // A link that was already in the target, pointing out of it.
    ASSERT_TRUE(QFile::link(outside, to + QStringLiteral("/weg")));
    QProcess python;
    // outside is passed without its leading slash, so the script can join it onto the '..' climb.
    // The link entry is marked as a Unix symbolic link (create_system 3, mode 0o120777 in the high
    // half of external_attr) whose data is its target.
    python.start(QuarvoTest::SystemPython(), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, zipfile
outside = sys.argv[2]
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('gut/ok.txt', 'ok')
    z.writestr('../../../../../../../../..' + outside + '/leiter.txt', 'x')
    z.writestr(outside + '/absolut.txt', 'x')
    z.writestr('gut/../../kletter.txt', 'x')
    link = zipfile.ZipInfo('gut/verweis')
    link.create_system = 3
    link.external_attr = 0o120777 << 16
    z.writestr(link, outside)
    z.writestr('gut/verweis/durch.txt', 'x')
    z.writestr('weg/durch.txt', 'x')
)"),
                                              set.Archive(QStringLiteral("B0000.zip")), outside.mid(1)});
    // The script must finish within 30 seconds and exit 0, or its standard error is shown.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    const TCliResult result = set.Cli({QStringLiteral("restore"), Set, QStringLiteral("--to"), to});
    // Only gut/ok.txt may be restored; everything else is reported and skipped, so the status is 1
    // and the outside folder stays empty.
    EXPECT_EQ(result.Status, 1) << result.Out.toStdString() << result.Err.toStdString();
    EXPECT_EQ(RestoreTestSet::FilesBelow(outside), QStringList());
    EXPECT_FALSE(QFileInfo::exists(set.Path(QStringLiteral("kletter.txt"))));
    EXPECT_EQ(ReadBytes(to + QStringLiteral("/gut/ok.txt")), QByteArray("ok"));
    // The link entry must not come back as a link. The output must say links are not restored and
    // name entries outside the target and paths that lead out of it.
    EXPECT_FALSE(QFileInfo(to + QStringLiteral("/gut/verweis")).isSymLink());
    EXPECT_TRUE(result.Out.contains(QStringLiteral("Verknüpfungen werden nicht wiederhergestellt")))
        << result.Out.toStdString();
    EXPECT_TRUE(result.Out.contains(QStringLiteral("liegt außerhalb des Zielordners"))) << result.Out.toStdString();
    EXPECT_TRUE(result.Out.contains(QStringLiteral("führt aus dem Zielordner hinaus"))) << result.Out.toStdString();
}

} // namespace

namespace {

TEST(CliRestore, FromTheFtpSeries)
{
    QuarvoTest::PinEnvironment();
    RestoreTestSet set;
    QTemporaryDir root;
    QuarvoTest::PyFtpServer server(root.path());
    ASSERT_NE(server.Port(), 0) << server.Errors().toStdString();
    // The destination folder is cleared and FTP turned on, so both backups are written to the
    // temporary folder the server serves.
    set.Edit([&server](TBackupFile &record) {
        record.SetDestDir(QString());
        record.SetUseFTP(true);
        record.SetFTPHost(QStringLiteral("127.0.0.1"));
        record.SetFTPPort(server.Port());
        record.SetFTPUser(QStringLiteral("backup"));
        record.SetFTPPassword(QStringLiteral("geheim"));
    });
    for (int n = 1; n <= 2; ++n) {
        set.WriteSource(QStringLiteral("Brief.txt"), Version(n), LocalTime(n + 1, 10));
        ASSERT_NO_FATAL_FAILURE(set.Backup());
    }

    TCliResult result = set.Cli({QStringLiteral("archives"), Set});
    ASSERT_EQ(result.Status, 0) << result.Err.toStdString();
    const QStringList lines = result.Out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << result.Out.toStdString();
    // Newest first again; for archives on the server the third field, the entry count for local
    // ones, is '-', and the size must match the file in the server's folder.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("B0001.zip\t"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\t-\t") +
                                  QString::number(QFileInfo(root.filePath(QStringLiteral("B0001.zip"))).size()) +
                                  QStringLiteral("\tftp")))
        << lines[0].toStdString();

    // The versions listing reads both archives from the server, newest first.
    result = set.Cli({QStringLiteral("versions"), Set, set.Source(QStringLiteral("Brief.txt"))});
    ASSERT_EQ(result.Status, 0) << result.Err.toStdString();
    EXPECT_EQ(result.Out, QStringLiteral("B0001.zip\t03.03.2026 10:00:00\t5009\n"
                                         "B0000.zip\t02.03.2026 10:00:00\t5009\n"));

    const QString to = set.Path(QStringLiteral("zurück"));
    // Restoring run 1's archive over FTP gives Version(1) under the full source path.
    result = set.Cli({QStringLiteral("restore"), Set, QStringLiteral("--from"), QStringLiteral("ftp"),
                      QStringLiteral("--archive"), QStringLiteral("B0000.zip"), QStringLiteral("--to"), to,
                      set.Source(QStringLiteral("Brief.txt"))});
    ASSERT_EQ(result.Status, 0) << result.Out.toStdString() << result.Err.toStdString();
    EXPECT_EQ(ReadBytes(to + set.Source(QStringLiteral("Brief.txt"))), Version(1));
    // The fetched archives went with the session.
    EXPECT_EQ(RestoreTestSet::FilesBelow(set.Path(QStringLiteral("tmp"))), QStringList());
}

} // namespace

namespace {

// A cloud set on a local-type remote and on a WebDAV server this test starts: three runs keep two archives, both
// listed with the time the remote gives them, and a file with umlauts in its path comes back from the older one.
TEST(CliRestore, FromTheCloudSeries)
{
    QuarvoTest::PinEnvironment();
    // rclone must be on the PATH; without it the test fails instead of being skipped.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty()) << "rclone fehlt";
    QTemporaryDir davRoot;
    QuarvoTest::RcloneWebdavServer server(davRoot.path());
    ASSERT_TRUE(server.Start());
    const QString name = QStringLiteral("Grüße/Übergröße äöü ß.bin");
    // Each run's content is Version(n) plus 3000 bytes that vary with n.
    const auto content = [](int n) {
        QByteArray bytes = Version(n);
        for (int i = 0; i < 3000; ++i)
            bytes.append(static_cast<char>((i * 31 + n) % 256));
        return bytes;
    };
    struct TCase
    {
        QString Remote; // "lokal:" gets the case's folder appended
        QString Folder; // where the series lies on this machine, below the set's folder or the server's root
    };
    const TCase cases[] = {
        {QStringLiteral("lokal:"), QStringLiteral("Wolke/Sicherung")},
        {QStringLiteral("dav:Sicherung"), QStringLiteral("Sicherung")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Remote.toStdString());
        RestoreTestSet set;
        // For the local remote the folder lies below the set's folder and is appended to 'lokal:'.
        // For WebDAV the remote names the folder below the server's root, so in both cases
        // 'folder' is where the test can look at the stored files.
        const bool local = c.Remote == u"lokal:";
        const QString folder = local ? set.Path(c.Folder) : davRoot.filePath(c.Folder);
        // A config with one local remote and one WebDAV remote pointing at the server's port; the
        // set uses it through SetCloudConfig.
        QuarvoTest::WriteBytes(set.Path(QStringLiteral("rclone.conf")),
                               QStringLiteral("[lokal]\ntype = local\n\n[dav]\ntype = webdav\nurl = "
                                              "http://127.0.0.1:%1\nvendor = other\n")
                                   .arg(server.Port())
                                   .toUtf8());
        const QString remote = local ? c.Remote + folder : c.Remote;
        set.Edit([&](TBackupFile &record) {
            record.SetDestDir(QString());
            record.SetUseCloud(true);
            record.SetCloudRemote(remote);
            record.SetCloudConfig(set.Path(QStringLiteral("rclone.conf")));
            // MaxCount 2 with three runs leaves two archives, B0000.zip and B0001.zip. The restore
            // below shows that B0000.zip then holds run 2.
            record.SetMaxCount(2);
            record.SetSubDirs(true);
        });
        // The source subfolder must exist before WriteSource writes the file into it.
        QDir().mkpath(set.Source(QStringLiteral("Grüße")));
        for (int n = 1; n <= 3; ++n) {
            set.WriteSource(name, content(n), LocalTime(n + 1, 10));
            ASSERT_NO_FATAL_FAILURE(set.Backup());
        }
        // What the series' listing must pass over.
        QuarvoTest::WriteBytes(folder + QStringLiteral("/B0002.zip.part"), "halb");
        QuarvoTest::WriteBytes(folder + QStringLiteral("/Notizen.txt"), "fremd");

        TCliResult result = set.Cli({QStringLiteral("archives"), Set});
        ASSERT_EQ(result.Status, 0) << result.Err.toStdString();
        EXPECT_EQ(result.Err, QString());
        const QStringList lines = result.Out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << result.Out.toStdString();
        const QStringList names{QStringLiteral("B0001.zip"), QStringLiteral("B0000.zip")};
        for (int i = 0; i < 2; ++i) {
            const QFileInfo stored(folder + u'/' + names[i]);
            // Each line must carry the archive's modification time as stored, in the program's
            // date format, '-' as third field, the stored size and 'cloud'.
            const QStringList expected{names[i], stored.lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
                                       QStringLiteral("-"), QString::number(stored.size()), QStringLiteral("cloud")};
            EXPECT_EQ(lines[i], expected.join(u'\t'));
        }

        const QString to = set.Path(QStringLiteral("zurück"));
        result = set.Cli({QStringLiteral("restore"), Set, QStringLiteral("--from"), QStringLiteral("cloud"),
                          QStringLiteral("--archive"), QStringLiteral("B0000.zip"), QStringLiteral("--to"), to,
                          set.Source(name)});
        ASSERT_EQ(result.Status, 0) << result.Out.toStdString() << result.Err.toStdString();
        // B0000.zip gives back run 2's bytes and time (day 3 at 10:00), and nothing else is
        // restored.
        EXPECT_EQ(ReadBytes(to + set.Source(name)), content(2));
        EXPECT_EQ(QFileInfo(to + set.Source(name)).lastModified(), LocalTime(3, 10));
        EXPECT_EQ(RestoreTestSet::FilesBelow(to).size(), 1) << RestoreTestSet::FilesBelow(to).join(u' ').toStdString();
        // The fetched archive went with the session; the remote's series is as it was.
        EXPECT_EQ(RestoreTestSet::FilesBelow(set.Path(QStringLiteral("tmp"))), QStringList());
        // The restore only reads: the remote folder still holds both archives and the two foreign
        // files.
        EXPECT_EQ(RestoreTestSet::FilesBelow(folder),
                  (QStringList{QStringLiteral("B0000.zip"), QStringLiteral("B0001.zip"),
                               QStringLiteral("B0002.zip.part"), QStringLiteral("Notizen.txt")}));

        // Two failing restores per remote: an archive that does not exist, and a remote missing
        // from the config, which also warns that the cloud is unreachable. Both must end with
        // status 2 and must not create the target folder.
        const struct
        {
            QString Remote;
            QString Archive;
            QStringList Messages; // on standard error
        } failures[] = {
            {remote, QStringLiteral("B0007.zip"), {QStringLiteral("Das Archiv \"B0007.zip\" gibt es nicht.")}},
            {QStringLiteral("nirgends:Ordner"),
             QStringLiteral("B0000.zip"),
             {QStringLiteral("Warnung: Das Cloud-Ziel ist nicht erreichbar: Der rclone-Remote \"nirgends\" ist in "
                             "der rclone-Konfiguration \"%1\" nicht eingerichtet.")
                  .arg(set.Path(QStringLiteral("rclone.conf"))),
              QStringLiteral("Das Archiv \"B0000.zip\" gibt es nicht.")}},
        };
        for (const auto &f : failures) {
            SCOPED_TRACE(f.Remote.toStdString());
            // Edit changes only the remote; after the loop the set is left on 'nirgends:Ordner',
            // which no later step uses.
            set.Edit([&f](TBackupFile &record) { record.SetCloudRemote(f.Remote); });
            const QString nowhere = set.Path(QStringLiteral("nirgendwohin"));
            result = set.Cli({QStringLiteral("restore"), Set, QStringLiteral("--from"), QStringLiteral("cloud"),
                              QStringLiteral("--archive"), f.Archive, QStringLiteral("--to"), nowhere});
            EXPECT_EQ(result.Status, 2) << result.Out.toStdString();
            for (const QString &message : f.Messages)
                EXPECT_TRUE(result.Err.contains(message)) << result.Err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(nowhere));
        }
    }
}

} // namespace

namespace {

// Both writers (our own for compressed archives, libzip for stored ones) keep the permission bits, and restore gives
// them back without set-uid or set-gid.
TEST(CliRestore, PermissionBitsComeBackWithoutSetUid)
{
    QuarvoTest::PinEnvironment();
    // Runs once with compression 2 and once with 0, each with a fresh set.
    for (const int compression : {2, 0}) {
        RestoreTestSet set;
        set.Edit([compression](TBackupFile &record) { record.SetCompression(compression); });
        set.WriteSource(QStringLiteral("skript.sh"), "#!/bin/sh\n", LocalTime(7, 9));
        set.WriteSource(QStringLiteral("privat.txt"), "nur ich", LocalTime(7, 9));
        // skript.sh gets set-uid plus 0750 and privat.txt 0600. After the restore, st_mode masked
        // with 07777 keeps the permission and special bits, where only 0750 and 0600 may remain.
        ASSERT_EQ(::chmod(QFile::encodeName(set.Source(QStringLiteral("skript.sh"))).constData(), 04750), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(set.Source(QStringLiteral("privat.txt"))).constData(), 0600), 0);
        ASSERT_NO_FATAL_FAILURE(set.Backup());

        const QString to = set.Path(QStringLiteral("zurück"));
        const TCliResult result = set.Cli({QStringLiteral("restore"), Set, QStringLiteral("--to"), to});
        ASSERT_EQ(result.Status, 0) << result.Out.toStdString() << result.Err.toStdString();
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(to + set.Source(QStringLiteral("skript.sh"))).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0750u) << "compression " << compression;
        ASSERT_EQ(::stat(QFile::encodeName(to + set.Source(QStringLiteral("privat.txt"))).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "compression " << compression;
        // Info-ZIP reads the same bits.
        QProcess unzip;
        // unzip -Z lists the entries with their modes; privat.txt's 0600 shows as -rw-------.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z"), set.Archive(QStringLiteral("B0000.zip"))});
        ASSERT_TRUE(unzip.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(unzip.readAllStandardOutput()).contains(QStringLiteral("-rw-------")))
            << "compression " << compression;
    }
}

} // namespace
