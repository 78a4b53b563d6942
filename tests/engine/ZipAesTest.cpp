/*
 * Checks AES-256 ZIP encryption from key derivation up to whole archives. The first tests drive
 * TZipAesCipher and TZipAesKeyStore directly. They compare derived keys with PBKDF2-HMAC-SHA1
 * values and with Nettle, compare encryption in pieces with encryption in one go, and look up the
 * keys a writer kept by salt and password. The ZipAesTest fixture then builds a source tree and
 * sets up a TZipMaster for AES-256 with a recorder attached. Each fixture test adds an archive,
 * has 7-Zip and bsdtar read it, runs the engine's own Test, and in the last test restores it
 * through TRestorer.
 */
#include "ZipTestTools.h"
#include "support/TestFiles.h"

#include "engine/restore/TArchiveContents.h"
#include "engine/restore/TRestorer.h"
#include "engine/zip/TZipAesCipher.h"
#include "engine/zip/TZipAesKeyStore.h"
#include "platform/EQuarvoError.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <nettle/pbkdf2.h>

#include <optional>
#include <utility>

using namespace ZipTest;

namespace {

// Returns `length` derived bytes for the given password, salt and round count; DeriveKey writes
// into the zero-filled buffer.
QByteArray Derived(const QByteArray &password, const QByteArray &salt, int rounds, int length)
{
    QByteArray out(length, '\0');
    TZipAesCipher::DeriveKey(password, salt.constData(), static_cast<int>(salt.size()), rounds, out.data(), length);
    return out;
}

TEST(ZipAesCipherTest, KeyDerivationMatchesThePublishedValuesAndNettle)
{
    // Published test values of PBKDF2-HMAC-SHA1.
    EXPECT_EQ(Derived("password", "salt", 1, 20).toHex(), QByteArray("0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"));
    EXPECT_EQ(Derived("password", "salt", 2, 20).toHex(), QByteArray("ea600e44311f192490414fa62d3027f05da0c066"));
    EXPECT_EQ(Derived("password", "salt", 4096, 20).toHex(), QByteArray("4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"));
    EXPECT_EQ(Derived("passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25).toHex(),
              QByteArray("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"));
    // The length an AES-256 entry needs, with passwords short, empty, non-ASCII and longer than a SHA-1 block.
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // The passwords are empty, short, non-ASCII UTF-8, and 100 bytes long. The last is longer than
    // SHA-1's 64-byte block, so HMAC hashes it before use.
    for (const QByteArray &password :
         {QByteArray(), QByteArray("Kennwort"), QStringLiteral("Größe äöü").toUtf8(), QByteArray(100, 'x')}) {
        // 66 bytes is what an AES-256 entry derives: 32 for the encryption key, 32 for the
        // authentication key and 2 for the password verifier.
        QByteArray expected(66, '\0');
        // Nettle is called with the password length and bytes, 1000 iterations, the 16-byte salt
        // and 66 output bytes, the same inputs Derived gets.
        pbkdf2_hmac_sha1(static_cast<std::size_t>(password.size()), reinterpret_cast<const uint8_t *>(password.data()),
                         1000, 16, reinterpret_cast<const uint8_t *>(salt.data()), 66,
                         reinterpret_cast<uint8_t *>(expected.data()));
        EXPECT_EQ(Derived(password, salt, 1000, 66).toHex(), expected.toHex()) << password.toStdString();
    }
}

TEST(ZipAesCipherTest, PiecesOfAnyLengthGiveTheSameStreamAndCode)
{
    // 5000 bytes of noise are enough to cross many 16-byte blocks in uneven pieces.
    const QByteArray plain = Noise(5000, 3);
    // A cipher made from the password alone picks its own salt. Header holds that salt followed by
    // the verifier, which is why VerifierFits is given the header from SaltSize on.
    TZipAesCipher whole("Kennwort");
    const QByteArray header = whole.Header();
    ASSERT_EQ(header.size(), TZipAesCipher::HeaderSize);
    QByteArray once = plain;
    whole.Encrypt(once.data(), once.size());
    const QByteArray code = whole.AuthCode();

    // Given the header, this cipher takes over the same salt and so derives the same keys as
    // `whole`.
    TZipAesCipher pieces("Kennwort", header.constData());
    EXPECT_TRUE(pieces.VerifierFits(header.constData() + TZipAesCipher::SaltSize));
    QByteArray stepwise = plain;
    qint64 at = 0;
    // Piece sizes of 1, 15, 16 and 17 meet and cross the 16-byte AES block boundary. Together the
    // pieces cover 2076 bytes, and the final call takes the remaining 2924 of the 5000.
    for (const qint64 n : {1, 15, 16, 17, 1000, 1024, 3}) {
        pieces.Encrypt(stepwise.data() + at, n);
        at += n;
    }
    pieces.Encrypt(stepwise.data() + at, stepwise.size() - at);
    EXPECT_EQ(stepwise, once);
    EXPECT_EQ(pieces.AuthCode(), code);

    TZipAesCipher reader("Kennwort", header.constData());
    // The reader's code equals the writer's because both are computed over the same encrypted
    // bytes.
    reader.Decrypt(once.data(), once.size());
    EXPECT_EQ(once, plain);
    EXPECT_EQ(reader.AuthCode(), code);
    // Each entry has a salt, and so keys, of its own.
    EXPECT_NE(TZipAesCipher("Kennwort").Header(), header);
}

// The keys a writer derived serve the test after writing, looked up by the entry's salt and only for the same
// password; a password other than the writer's derives its own keys and fails the verifier.
TEST(ZipAesCipherTest, KeysKeptWhileWritingServeTheSamePasswordOnly)
{
    TZipAesKeyStore store;
    // Passing the store makes the writer keep its derived keys there, one set per writer.
    TZipAesCipher writer("Kennwort", &store);
    EXPECT_EQ(store.Size(), 1u);
    const QByteArray plain = Text(40, QStringLiteral("Schlüssel"));
    QByteArray sealed = plain;
    writer.Encrypt(sealed.data(), sealed.size());
    const QByteArray code = writer.AuthCode();
    const QByteArray header = writer.Header();

    TZipAesKeyStore::TKeys keys{};
    EXPECT_TRUE(store.Find("Kennwort", header.constData(), keys));
    // The same salt with another password finds no keys.
    EXPECT_FALSE(store.Find("anders", header.constData(), keys));
    // The same password with a fresh salt finds nothing either, because the lookup also goes by
    // the entry's salt.
    EXPECT_FALSE(store.Find("Kennwort", TZipAesCipher("Kennwort").Header().constData(), keys));

    // This reader takes the writer's keys from the store instead of deriving them again.
    TZipAesCipher reader("Kennwort", header.constData(), &store);
    EXPECT_TRUE(reader.VerifierFits(header.constData() + TZipAesCipher::SaltSize));
    QByteArray opened = sealed;
    reader.Decrypt(opened.data(), opened.size());
    EXPECT_EQ(opened, plain);
    EXPECT_EQ(reader.AuthCode(), code);
    // "anders" finds nothing in the store, derives its own keys, and its verifier does not match
    // the header.
    EXPECT_FALSE(
        TZipAesCipher("anders", header.constData(), &store).VerifierFits(header.constData() + TZipAesCipher::SaltSize));

    // Keys kept for another password replace the earlier ones; Clear forgets all.
    TZipAesCipher other("anders", &store);
    EXPECT_EQ(store.Size(), 1u);
    EXPECT_FALSE(store.Find("Kennwort", header.constData(), keys));
    store.Clear();
    EXPECT_EQ(store.Size(), 0u);
}

class ZipAesTest : public ::testing::Test
{
protected:
    // Every test starts from five files: an empty one, a two-byte one, a name with non-ASCII
    // letters, a text file and 200000 bytes of noise in a subfolder. All get the same modification
    // time, so an update sees only files rewritten with a later one.
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        for (const char *folder : {"Quelle/Unter", "Ziel", "Temp"})
            ASSERT_TRUE(QDir(Root.path()).mkpath(QString::fromLatin1(folder)));
        Files = {
            {QStringLiteral("brief.txt"), Text(2000, QStringLiteral("brief"))},
            {QStringLiteral("Übersicht äöü ß.txt"), Text(50, QStringLiteral("umlaut"))},
            {QStringLiteral("leer.txt"), QByteArray()},
            {QStringLiteral("kurz"), "ab"},
            {QStringLiteral("Unter/bild.dat"), Noise(200000, 8)},
        };
        for (auto it = Files.cbegin(); it != Files.cend(); ++it)
            WriteFile(Src(it.key()), it.value(), 1700000000);
        Zip.TempDir = Root.filePath(QStringLiteral("Temp"));
        Zip.ZipFileName = Root.filePath(QStringLiteral("Ziel/B0000.zip"));
        // One mask per folder, because a mask does not descend into subfolders.
        Zip.FSpecArgs = {Src(QStringLiteral("*.*")), Src(QStringLiteral("Unter/*.*"))};
        Zip.Password = Password;
        // Together with AddEncrypt below, this makes every entry AES-256.
        Zip.Encryption = TZipEncryption::Aes256;
        Zip.AddOptions = AddDirNames | AddHiddenFiles | AddEncrypt;
        // The recorder collects the TZipMaster's messages, events and compressed file names for
        // the checks.
        Rec.Attach(Zip);
    }
    // Absolute path of a file under the source folder.
    QString Src(const QString &name) const { return Root.filePath(QStringLiteral("Quelle/") + name); }

    // 7-Zip and libarchive read every entry with the password, find the content, see AES-256 on every entry, and
    // refuse a wrong password.
    void ExpectAesReadersAccept(const QString &archive, const QMap<QString, QByteArray> &files)
    {
        // `7z t` tests every entry with the password; exit code 0 means all of them passed.
        const TRun test =
            ZipTest::Run(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-p") + Password, archive});
        EXPECT_EQ(test.Exit, 0) << test.Output.toStdString();
        const TRun list = ZipTest::Run(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"),
                                                              QStringLiteral("-p") + Password, archive});
        // Every entry 7-Zip finds is AES-256 (it also finds what an update left unused).
        EXPECT_GE(list.Output.count(QStringLiteral("Method = AES-256")), files.size()) << list.Output.toStdString();
        EXPECT_EQ(list.Output.count(QStringLiteral("Method = AES-256")),
                  list.Output.count(QStringLiteral("Method = ")));
        const TRun wrong =
            ZipTest::Run(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-pfalsch"), archive});
        EXPECT_NE(wrong.Exit, 0) << wrong.Output.toStdString();

        const TRun names = ZipTest::Run(QStringLiteral("bsdtar"),
                                        {QStringLiteral("-tf"), archive, QStringLiteral("--passphrase"), Password});
        EXPECT_EQ(names.Exit, 0) << names.Output.toStdString();
        // bsdtar -tf prints one name per line, so the line count must equal the number of files.
        EXPECT_EQ(names.Output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), files.size());
        const QString out = Root.filePath(QStringLiteral("Ausgepackt"));
        // The wrong passphrase comes first and must fail. The folder is then emptied and the right
        // passphrase must unpack every file.
        for (const QString &phrase : {QStringLiteral("falsch"), Password}) {
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            const TRun unpack =
                ZipTest::Run(QStringLiteral("bsdtar"),
                             {QStringLiteral("-xf"), archive, QStringLiteral("--passphrase"), phrase}, out);
            if (phrase != Password) {
                EXPECT_NE(unpack.Exit, 0) << unpack.Output.toStdString();
                continue;
            }
            EXPECT_EQ(unpack.Exit, 0) << unpack.Output.toStdString();
            for (auto it = files.cbegin(); it != files.cend(); ++it) {
                // Entry names are the absolute source paths without the leading slash, so `out`
                // followed by Src(name) is where bsdtar put the file.
                QFile file(out + Src(it.key()));
                ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
                EXPECT_EQ(file.readAll(), it.value()) << it.key().toStdString();
            }
        }
    }

    const QString Password = QStringLiteral("Geheimnis äöü");
    QTemporaryDir Root;
    QMap<QString, QByteArray> Files;
    TZipMaster Zip;
    TRecorder Rec;
};

TEST_F(ZipAesTest, NewArchivesAtEveryLevelAreReadByIndependentTools)
{
    // Level 0 is written by libzip, the others by our writer with the workers encrypting.
    for (const int level : {0, 1, 5, 9}) {
        SCOPED_TRACE(level);
        // Each level writes a fresh archive rather than updating the previous one.
        QFile::remove(Zip.ZipFileName);
        Zip.AddCompLevel = level;
        // On failure, the last recorded message is printed if there is one.
        ASSERT_EQ(Zip.Add(), 0) << (Rec.Messages.isEmpty() ? "" : Rec.Messages.last().second.toStdString());
        ExpectAesReadersAccept(Zip.ZipFileName, Files);
        // The engine's own test must accept what it wrote.
        EXPECT_EQ(Zip.Test(), 0);
    }
}

TEST_F(ZipAesTest, AnUpdateAddsAesEntriesBehindTheKeptOnes)
{
    Zip.AddCompLevel = 5;
    ASSERT_EQ(Zip.Add(), 0);
    // Both files get a later modification time than the first run, so the update takes them and
    // keeps the other entries.
    Files[QStringLiteral("brief.txt")] = Text(30, QStringLiteral("neuer Brief"));
    Files[QStringLiteral("neu.txt")] = "ganz neu";
    WriteFile(Src(QStringLiteral("brief.txt")), Files[QStringLiteral("brief.txt")], 1700000100);
    WriteFile(Src(QStringLiteral("neu.txt")), Files[QStringLiteral("neu.txt")], 1700000100);
    // Cleared so only the files compressed by the update remain to compare.
    Rec.NewFiles.clear();
    Zip.AddOptions |= AddUpdate;
    ASSERT_EQ(Zip.Add(), 0);
    QStringList compressed = Rec.NewFiles;
    compressed.sort();
    EXPECT_EQ(compressed, (QStringList{Src(QStringLiteral("brief.txt")), Src(QStringLiteral("neu.txt"))}));
    ExpectAesReadersAccept(Zip.ZipFileName, Files);
    EXPECT_EQ(Zip.Test(), 0);
}

TEST_F(ZipAesTest, AFileLargerThanTheWholeFileLimitIsEncryptedAsItIsWritten)
{
    const QByteArray lines = Text(1000, QStringLiteral("groß"));
    QByteArray text;
    // The loop stops once the text is over 16 MiB, which puts the file past the size up to which
    // files are compressed whole.
    for (int i = 0; text.size() <= 16 * 1024 * 1024; ++i)
        text += QByteArray::number(i) + lines;
    Files = {{QStringLiteral("groß.txt"), text}};
    WriteFile(Src(QStringLiteral("groß.txt")), text);
    Zip.FSpecArgs = {Src(QStringLiteral("groß.txt"))};
    Zip.AddCompLevel = 5;
    ASSERT_EQ(Zip.Add(), 0);
    ExpectAesReadersAccept(Zip.ZipFileName, Files);
    EXPECT_EQ(Zip.Test(), 0);
    // The working folder is empty again after the large entry is written.
    EXPECT_TRUE(QDir(Zip.TempDir).isEmpty());
}

TEST_F(ZipAesTest, TheTestRefusesAWrongPasswordAndFindsChangedBytes)
{
    Zip.AddCompLevel = 5;
    ASSERT_EQ(Zip.Add(), 0);
    Zip.Password = QStringLiteral("falsch");
    // A wrong password gives at least one error, reported with the password code.
    EXPECT_GT(Zip.Test(), 0);
    EXPECT_TRUE(Rec.HasCode(zmPasswordError));

    // Asked again, the right password passes.
    Rec.Messages.clear();
    // The handler supplies the right password when Test meets a wrong one, and Test then passes.
    Zip.OnPasswordError = [this](QString &password) { password = Password; };
    EXPECT_EQ(Zip.Test(), 0);

    // One byte changed inside an entry's encrypted data: its authentication code no longer fits.
    Zip.Password = Password;
    QFile file(Zip.ZipFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    // The first "brief.txt" in the file is that entry's name in its local header. 9 is the name's
    // length, followed by the AES extra field, then salt and verifier, and 40 more bytes lands
    // inside the encrypted data.
    const qsizetype at = bytes.indexOf("brief.txt") + 9 + TZipAesCipher::ExtraSize + TZipAesCipher::HeaderSize + 40;
    file.seek(at);
    // Flipping one bit (0x20) of that byte is enough for the authentication code to differ.
    file.write(QByteArray(1, static_cast<char>(bytes[at] ^ 0x20)));
    file.close();
    Rec.Messages.clear();
    EXPECT_GT(Zip.Test(), 0);
    // Which of the three codes appears depends on what the damaged byte upsets; any of them counts
    // as finding it.
    EXPECT_TRUE(Rec.HasCode(zmCrcError) || Rec.HasCode(zmEntryError) || Rec.HasCode(zmPasswordError));
}

// Restore takes the files back from AES archives of both writers (ours at level 5, libzip's at level 0): the
// password's verifier is checked before anything is written, and each entry's authentication code as it is read.
TEST_F(ZipAesTest, RestoreBringsFilesBackAndRefusesAWrongPassword)
{
    // Records each archive it is asked about and hands out Next once. std::exchange empties Next,
    // so a second question gets no password.
    class TPasswords final : public TRestoreQuestions
    {
    public:
        QStringList Asked;
        std::optional<QString> Next;
        std::optional<QString> AskPassword(const QString &archive) override
        {
            Asked << archive;
            return std::exchange(Next, std::nullopt);
        }
    };
    for (const int level : {5, 0}) {
        SCOPED_TRACE(level);
        QFile::remove(Zip.ZipFileName);
        Zip.AddCompLevel = level;
        ASSERT_EQ(Zip.Add(), 0);
        const TArchiveContents contents = TArchiveContents::Read(Zip.ZipFileName);
        // A separate target per level, so the second pass does not find files from the first.
        const QString target = Root.filePath(QStringLiteral("Zurück%1").arg(level));

        // No password is queued: the initial "falsch" fails the verifier, the one question gets
        // nothing back, and Run throws.
        TPasswords wrong;
        try {
            TRestorer().Run(
                contents, {Zip.ZipFileName, QStringLiteral("B0000.zip"), {}, target, QStringLiteral("falsch")}, wrong);
            ADD_FAILURE() << "a wrong password opened the archive";
        } catch (const EQuarvoError &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral(
                          "Das Kennwort passt nicht zum Archiv \"B0000.zip\". Es wurde nichts wiederhergestellt."));
        }
        // The archive was asked about exactly once.
        EXPECT_EQ(wrong.Asked, QStringList{QStringLiteral("B0000.zip")});
        // The target folder was never created, so nothing was written before the verifier check.
        EXPECT_FALSE(QFileInfo::exists(target));

        // The right password given when asked.
        TPasswords asked;
        // The wrong initial password makes Run ask, and the queued right password then lets it
        // restore every file.
        asked.Next = Password;
        const TRestoreResult result = TRestorer().Run(
            contents, {Zip.ZipFileName, QStringLiteral("B0000.zip"), {}, target, QStringLiteral("falsch")}, asked);
        EXPECT_EQ(result.Failed, 0) << result.Problems.join(u'|').toStdString();
        EXPECT_EQ(result.Restored, Files.size());
        // Files are restored under their full source path inside the target.
        for (auto it = Files.cbegin(); it != Files.cend(); ++it)
            EXPECT_EQ(QuarvoTest::ReadBytes(target + Src(it.key())), it.value()) << it.key().toStdString();
    }
}

} // namespace
