/*
 * Tests writing a zip archive split over removable media. A small medium reports its capacity
 * minus the bytes already in its folder, and a prompt handler swaps media by moving the drive's
 * files onto a shelf folder. The fixture writes about 1.8 MB, 0.9 MB and 3 KB of source data
 * against a 1 MiB medium, so a full add needs several media. Each test runs Add, then checks the
 * volumes with Test, the external tools 7z, zip and bsdtar, or the restore catalogue, after Gather
 * has put all volumes side by side.
 */
#include "ZipTestTools.h"
#include "support/TestFiles.h"

#include "engine/restore/TArchiveCache.h"
#include "engine/restore/TArchiveCatalogue.h"
#include "engine/restore/TRestorer.h"
#include "engine/zip/TZipSpanMedium.h"
#include "engine/zip/TZipSplitWriter.h"
#include "platform/EQuarvoError.h"
#include "platform/TUserPrompts.h"
#include "settings/TBackupFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace ZipTest;

namespace {

// A removable medium of small capacity: what the files in the folder occupy is gone.
class TSmallMedium final : public TZipSpanMedium
{
public:
    explicit TSmallMedium(qint64 capacity)
        : FCapacity(capacity)
    {}
    qint64 FreeSpace(const QString &folder) override
    {
        // Only files directly in the folder count, hidden ones included; subfolders are ignored.
        qint64 used = 0;
        for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            used += info.size();
        // With 1048576 capacity and 600000 bytes already written this gives 448576; once the files
        // exceed the capacity the result goes negative.
        return FCapacity - used;
    }

private:
    qint64 FCapacity;
};

// The user changes the medium: the full one is taken out (its files go onto a shelf) and an empty one put in.
class TMediumChanger final : public TUserPrompts
{
public:
    TMediumChanger(QString drive, QString shelf)
        : FDrive(std::move(drive))
        , FShelf(std::move(shelf))
    {}
    // Each request is recorded before it is answered, so Prompts also holds the one that gets
    // cancelled.
    TPromptResult Show(const TPrompt &prompt) override
    {
        Prompts.append(prompt);
        // With CancelAt = 1 the first request is answered OK and the second is cancelled, leaving
        // two recorded prompts.
        if (Prompts.size() > CancelAt)
            return pbCancel;
        // Moving every file off the drive empties the medium, so the next FreeSpace call sees the
        // full capacity again.
        for (const QString &name : QDir(FDrive).entryList(QDir::Files | QDir::Hidden))
            QFile::rename(QDir(FDrive).filePath(name), QDir(FShelf).filePath(name));
        return pbOK;
    }
    QList<TPrompt> Prompts;
    // The default is high enough that no test reaches it unless it sets a lower value.
    int CancelAt = 1000;

private:
    QString FDrive;
    QString FShelf;
};

class ZipSpanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        for (const char *folder : {"Quelle", "Laufwerk", "Regal", "Temp"})
            ASSERT_TRUE(QDir(Root.path()).mkpath(QString::fromLatin1(folder)));
        // The noise seeds 1 and 2 make the content repeatable, so later tests can compare
        // extracted bytes with a fresh Noise call.
        WriteFile(Src(QStringLiteral("Fotos äöü.raw")), Noise(1800000, 1), 1700000000);
        WriteFile(Src(QStringLiteral("Musik.ogg")), Noise(900000, 2), 1700000000);
        WriteFile(Src(QStringLiteral("Notizen.txt")), Text(3000, QStringLiteral("notiz")), 1700000000);
        Zip.TempDir = Root.filePath(QStringLiteral("Temp"));
        Zip.ZipFileName = Root.filePath(QStringLiteral("Laufwerk/B0000.zip"));
        Zip.FSpecArgs = {Src(QStringLiteral("*.*"))};
        Zip.AddCompLevel = 5;
        Zip.Prompts = &Changer;
        // The 1 MiB capacity is smaller than the photo file alone, so a full add has to span
        // media.
        Zip.SetSpanMedium(std::make_shared<TSmallMedium>(1024 * 1024));
        Rec.Attach(Zip);
    }
    QString Src(const QString &name) const { return Root.filePath(QStringLiteral("Quelle/") + name); }
    QString Drive(const QString &name) const { return Root.filePath(QStringLiteral("Laufwerk/") + name); }
    // Puts all media's volumes side by side again, as a reader of split archives expects them.
    QString Gather()
    {
        const QString drive = Root.filePath(QStringLiteral("Laufwerk"));
        for (const QString &name : QDir(drive).entryList(QDir::Files))
            QFile::rename(QDir(drive).filePath(name), Root.filePath(QStringLiteral("Regal/") + name));
        // The last volume keeps the .zip name, and the earlier ones are numbered .z01, .z02 and so
        // on.
        return Root.filePath(QStringLiteral("Regal/B0000.zip"));
    }

    QTemporaryDir Root;
    // Root is declared before Changer, so it is built first and its paths are valid here.
    TMediumChanger Changer{Root.filePath(QStringLiteral("Laufwerk")), Root.filePath(QStringLiteral("Regal"))};
    TZipMaster Zip;
    TRecorder Rec;
};

TEST_F(ZipSpanTest, SplitsOntoSeveralMediaThatIndependentToolsJoin)
{
    // The loop runs once without a password and once with one.
    for (const QString &password : {QString(), QStringLiteral("Spanne")}) {
        SCOPED_TRACE(password.toStdString());
        // The shelf is emptied each round, so volumes from the first round cannot mix with those
        // of the second.
        QDir(Root.filePath(QStringLiteral("Regal"))).removeRecursively();
        QDir(Root.path()).mkpath(QStringLiteral("Regal"));
        Changer.Prompts.clear();
        Zip.Password = password;
        Zip.AddOptions = AddDirNames | AddHiddenFiles | AddDiskSpan | (password.isEmpty() ? 0u : unsigned(AddEncrypt));
        ASSERT_EQ(Zip.Add(), 0) << (Rec.Messages.isEmpty() ? "" : Rec.Messages.last().second.toStdString());
        // At least two medium changes means at least three volumes.
        EXPECT_GE(Changer.Prompts.size(), 2);
        for (const TPrompt &prompt : Changer.Prompts) {
            EXPECT_EQ(prompt.Kind, TPromptKind::Warning);
            EXPECT_EQ(prompt.Buttons, unsigned(pbOK | pbCancel));
            EXPECT_TRUE(prompt.Text.contains(QStringLiteral("Datenträger"))) << prompt.Text.toStdString();
        }
        EXPECT_EQ(Zip.Test(), 0);
        // After a successful add and test, no temporary files may remain.
        EXPECT_TRUE(QDir(Zip.TempDir).isEmpty());

        const QString last = Gather();
        QFile first(Root.filePath(QStringLiteral("Regal/B0000.z01")));
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        // The first volume must start with the split-archive signature.
        EXPECT_EQ(first.read(4), QByteArray("PK\x07\x08", 4));
        // Each volume has to fit on the 1 MiB medium it was written to.
        EXPECT_LE(first.size(), 1024 * 1024);
        EXPECT_TRUE(QFileInfo::exists(Root.filePath(QStringLiteral("Regal/B0000.z02"))));

        // 7z opens the split set from its last volume; with no password the argument is a bare -p.
        QStringList sevenZip{QStringLiteral("t"), QStringLiteral("-p") + password, last};
        const TRun s = ZipTest::Run(QStringLiteral("7z"), sevenZip);
        EXPECT_EQ(s.Exit, 0) << s.Output.toStdString();
        const QString joined = Root.filePath(QStringLiteral("Regal/joined.zip"));
        // The joined file from the previous round is removed, so this round checks fresh output
        // from zip.
        QFile::remove(joined);
        // With -s 0, zip joins the split volumes into a single archive.
        const TRun z = ZipTest::Run(QStringLiteral("zip"),
                                    {QStringLiteral("-s"), QStringLiteral("0"), last, QStringLiteral("--out"), joined});
        ASSERT_EQ(z.Exit, 0) << z.Output.toStdString();
        ExpectReadersAccept(joined, password);
        // mid(1) drops the leading slash, because entries are stored under their full source path
        // without it.
        EXPECT_EQ(Extract(joined, Src(QStringLiteral("Fotos äöü.raw")).mid(1), password), Noise(1800000, 1));
    }
}

TEST_F(ZipSpanTest, AnAesArchiveSplitOverMediaIsReadWithItsPassword)
{
    const QString password = QStringLiteral("Spanne");
    Zip.Password = password;
    Zip.Encryption = TZipEncryption::Aes256;
    Zip.AddOptions = AddDirNames | AddHiddenFiles | AddDiskSpan | AddEncrypt;
    ASSERT_EQ(Zip.Add(), 0) << (Rec.Messages.isEmpty() ? "" : Rec.Messages.last().second.toStdString());
    EXPECT_GE(Changer.Prompts.size(), 2);
    EXPECT_EQ(Zip.Test(), 0);

    const QString last = Gather();
    const TRun test = ZipTest::Run(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-p") + password, last});
    EXPECT_EQ(test.Exit, 0) << test.Output.toStdString();
    const TRun list = ZipTest::Run(
        QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-p") + password, last});
    // Each of the three entries must be listed with AES-256 as its method.
    EXPECT_EQ(list.Output.count(QStringLiteral("Method = AES-256")), 3) << list.Output.toStdString();
    // The test with a wrong password must fail, which shows the entries are really encrypted.
    const TRun wrong = ZipTest::Run(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-pfalsch"), last});
    EXPECT_NE(wrong.Exit, 0);
    const QString joined = Root.filePath(QStringLiteral("Regal/joined.zip"));
    const TRun z = ZipTest::Run(QStringLiteral("zip"),
                                {QStringLiteral("-s"), QStringLiteral("0"), last, QStringLiteral("--out"), joined});
    ASSERT_EQ(z.Exit, 0) << z.Output.toStdString();
    QProcess bsdtar;
    // bsdtar writes the entry to standard output, so its bytes can be compared with the source
    // data directly.
    bsdtar.start(QStringLiteral("bsdtar"), {QStringLiteral("-xOf"), joined, QStringLiteral("--passphrase"), password,
                                            Src(QStringLiteral("Fotos äöü.raw")).mid(1)});
    ASSERT_TRUE(bsdtar.waitForFinished(60000));
    EXPECT_EQ(bsdtar.readAllStandardOutput(), Noise(1800000, 1));
}

TEST_F(ZipSpanTest, EraseRemovesEarlierVolumesOnlyWhenAsked)
{
    // What fits on one medium is an ordinary archive.
    Zip.FSpecArgs = {Src(QStringLiteral("Notizen.txt"))};
    for (const bool erase : {false, true}) {
        // Both leftover files are written again before each round, because the erase round may
        // remove one of them.
        WriteFile(Drive(QStringLiteral("B0000.z07")), "alt");
        WriteFile(Drive(QStringLiteral("Anderes.z01")), "fremd");
        Zip.AddOptions = AddDirNames | (erase ? unsigned(AddDiskSpanErase) : unsigned(AddDiskSpan));
        ASSERT_EQ(Zip.Add(), 0);
        EXPECT_TRUE(Changer.Prompts.isEmpty());
        // The stale B0000.z07 belongs to the same archive name and disappears only with
        // AddDiskSpanErase.
        EXPECT_EQ(QFileInfo::exists(Drive(QStringLiteral("B0000.z07"))), !erase);
        // A volume of another archive is left alone in both rounds.
        EXPECT_TRUE(QFileInfo::exists(Drive(QStringLiteral("Anderes.z01"))));
        ExpectReadersAccept(Zip.ZipFileName);
    }
}

TEST_F(ZipSpanTest, RefusingTheNextMediumEndsWithAnError)
{
    Changer.CancelAt = 1;
    Zip.AddOptions = AddDirNames | AddDiskSpan;
    EXPECT_GT(Zip.Add(), 0);
    EXPECT_EQ(Changer.Prompts.size(), 2);
    // The prompt marks Cancel as its safe answer.
    EXPECT_EQ(Changer.Prompts.last().SafeAnswer, pbCancel);
    EXPECT_TRUE(Rec.HasCode(zmSpanFailed));
    // A cancelled add leaves neither the archive nor temporary files behind.
    EXPECT_FALSE(QFileInfo::exists(Zip.ZipFileName));
    EXPECT_TRUE(QDir(Zip.TempDir).isEmpty());
}

// The test after writing reads what lies on the medium: an erased or changed last volume fails it, whether the
// archive went onto several media or fitted onto one.
TEST_F(ZipSpanTest, TheTestReadsTheMediumNotTheCopy)
{
    struct Case
    {
        const char *What;
        bool OneMedium;
        std::function<void(const QString &volume)> Damage;
    };
    const Case cases[] = {
        {"intact, several media", false, [](const QString &) {}},
        {"erased, several media", false, [](const QString &volume) { QFile::remove(volume); }},
        {"changed, several media", false,
         [](const QString &volume) {
             QFile file(volume);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Overwrites the byte at offset 10 of the volume on the drive.
             file.seek(10);
             file.write("X");
         }},
        {"intact, one medium", true, [](const QString &) {}},
        {"changed, one medium", true,
         [](const QString &volume) {
             QFile file(volume);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Inverting every bit of the middle byte makes sure the byte really changes.
             file.seek(file.size() / 2);
             const QByteArray byte = file.peek(1);
             file.write(QByteArray(1, char(~byte.at(0))));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // Both folders are cleared, so volumes of the previous case cannot be read by this one.
        for (const char *folder : {"Laufwerk", "Regal"}) {
            QDir(Root.filePath(QString::fromLatin1(folder))).removeRecursively();
            QDir(Root.path()).mkpath(QString::fromLatin1(folder));
        }
        Zip.FSpecArgs = {c.OneMedium ? Src(QStringLiteral("Notizen.txt")) : Src(QStringLiteral("*.*"))};
        Zip.AddOptions = AddDirNames | AddDiskSpan;
        ASSERT_EQ(Zip.Add(), 0);
        // ZipFileName is the last volume on the drive, which is the one the test after writing has
        // to read.
        c.Damage(Zip.ZipFileName);
        // The expected result comes from the label, so only the two "intact" cases expect Test to
        // return 0.
        const bool intact = QString::fromLatin1(c.What).startsWith(QStringLiteral("intact"));
        EXPECT_EQ(Zip.Test() == 0, intact);
    }
}

} // namespace

namespace {

// Restore reads a spanned archive when all its volumes are there, and names the one that is missing otherwise.
TEST_F(ZipSpanTest, RestoreJoinsTheVolumesOrNamesTheMissingOne)
{
    Zip.AddOptions = AddDirNames | AddHiddenFiles | AddDiskSpan;
    ASSERT_EQ(Zip.Add(), 0);
    // Gather puts all volumes in Regal, which the backup set then uses as its destination folder.
    Gather();
    TBackupFile set;
    set.SetFileName(Root.filePath(QStringLiteral("Backup.ini")));
    set.SelectSet(QStringLiteral("Daten"));
    set.SetDestDir(Root.filePath(QStringLiteral("Regal")));
    set.SetTempDir(Root.filePath(QStringLiteral("Temp")));
    {
        TArchiveCache cache(set.TempDir());
        TArchiveCatalogue catalogue(set, cache);
        ASSERT_EQ(catalogue.Refresh().size(), 1u);
        const TArchiveInfo &archive = catalogue.Archives().front();
        EXPECT_GE(archive.Volumes.size(), 3);
        // The count is three files, the two noise files and the notes file.
        EXPECT_EQ(archive.Files, 3);
        const QString target = Root.filePath(QStringLiteral("Zurück"));
        TRestoreQuestions questions;
        const TRestoreResult result = TRestorer().Run(
            catalogue.Contents(archive), {catalogue.LocalFile(archive), archive.Name, {}, target, {}}, questions);
        EXPECT_EQ(result.Restored, 3);
        // The restore recreates the full source path below the target folder.
        EXPECT_EQ(QuarvoTest::ReadBytes(target + Src(QStringLiteral("Fotos äöü.raw"))), Noise(1800000, 1));
    }
    EXPECT_EQ(QDir(set.TempDir()).entryList({QStringLiteral("QRestore-*")}, QDir::AllEntries | QDir::Hidden),
              QStringList())
        << "the joined copy goes with the session";

    // Removing the first volume leaves the set incomplete; a new cache and catalogue scan the
    // shelf again.
    QFile::remove(Root.filePath(QStringLiteral("Regal/B0000.z01")));
    TArchiveCache cache(set.TempDir());
    TArchiveCatalogue catalogue(set, cache);
    ASSERT_EQ(catalogue.Refresh().size(), 1u);
    EXPECT_EQ(catalogue.Archives().front().MissingVolumes, QStringList{QStringLiteral("B0000.z01")});
    try {
        // Contents must throw for an archive with a missing volume, so reaching the next line
        // means failure.
        catalogue.Contents(catalogue.Archives().front());
        ADD_FAILURE() << "a missing volume must be named";
    } catch (const EQuarvoError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Der Teil \"B0000.z01\" des geteilten Archivs \"B0000.zip\" fehlt."));
    }
}

} // namespace
