// Which stored names may be restored, where they go, which patterns choose them, and the session cache's bound.

#include "engine/restore/TArchiveCache.h"
#include "engine/restore/TRestoreTarget.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The table pairs each stored name with the name SafeName must return, or with nullptr where it
// must refuse. Doubled slashes and "." steps are collapsed. Absolute paths, any ".." step (even
// one that stays inside, like "a/.."), drive letters, backslash separators and names that reduce
// to nothing are refused.
TEST(RestoreTarget, SafeNamesAndRefusedOnes)
{
    const struct
    {
        const char *Stored;
        const char *Safe; // nullptr: refused
    } cases[] = {
        {"home/anna/Brief.txt", "home/anna/Brief.txt"},
        {"home//anna/./Brief.txt", "home/anna/Brief.txt"},
        {"/etc/passwd", nullptr},
        {"../x", nullptr},
        {"home/../../x", nullptr},
        {"a/..", nullptr},
        {"C:/Windows/x", nullptr},
        {"a\\..\\b", nullptr},
        {"", nullptr},
        {"./", nullptr},
    };
    for (const auto &c : cases) {
        const auto safe = TRestoreTarget::SafeName(QString::fromUtf8(c.Stored));
        // value_or turns a wrong refusal into a readable mismatch in the failure message instead
        // of an exception from value().
        if (c.Safe)
            EXPECT_EQ(safe.value_or(QStringLiteral("<refused>")), QString::fromUtf8(c.Safe)) << c.Stored;
        else
            EXPECT_FALSE(safe.has_value()) << c.Stored;
    }
    // An empty target restores to the original absolute place. A target with a trailing slash is
    // joined without doubling it, so "/tmp/z/" and "home/a.txt" give "/tmp/z/home/a.txt".
    EXPECT_EQ(TRestoreTarget(QString()).PathOf(QStringLiteral("home/a.txt")), QStringLiteral("/home/a.txt"));
    EXPECT_EQ(TRestoreTarget(QStringLiteral("/tmp/z/")).PathOf(QStringLiteral("home/a.txt")),
              QStringLiteral("/tmp/z/home/a.txt"));
}

// An empty pattern list chooses everything, and the leading slash is optional. A folder pattern
// chooses everything below it, but only at a whole path component, so "/home/a" misses
// "/home/ab/c.txt". "*" does not cross "/", "?" matches one character, a list chooses if any one
// pattern does, and "[*]" matches a literal star.
TEST(RestoreTarget, PatternsChooseFilesAndWholeFolders)
{
    const struct
    {
        QStringList Patterns;
        const char *Path;
        bool Chosen;
    } cases[] = {
        {{}, "/home/a/b.txt", true},
        {{QStringLiteral("/home/a/b.txt")}, "/home/a/b.txt", true},
        {{QStringLiteral("home/a/b.txt")}, "/home/a/b.txt", true},
        {{QStringLiteral("/home/a")}, "/home/a/sub/b.txt", true},
        {{QStringLiteral("/home/a/")}, "/home/a/sub/b.txt", true},
        {{QStringLiteral("/home/a")}, "/home/ab/c.txt", false},
        {{QStringLiteral("/home/*/b.txt")}, "/home/a/b.txt", true},
        {{QStringLiteral("/home/*.txt")}, "/home/a/b.txt", false},
        {{QStringLiteral("/home/a/*.txt")}, "/home/a/b.txt", true},
        {{QStringLiteral("/x"), QStringLiteral("/home/a/b.tx?")}, "/home/a/b.txt", true},
        {{QStringLiteral("/home/a/[*]")}, "/home/a/*", true},
        {{QStringLiteral("/home/a/[*]")}, "/home/a/b", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TRestoreTarget::Matches(QString::fromUtf8(c.Path), c.Patterns), c.Chosen)
            << c.Path << " " << c.Patterns.join(u' ').toStdString();
}

// The mark goes before the last extension only, so "archiv.tar.gz" keeps ".tar" in the stem. A
// name with no dot, or whose only dot leads it as in ".profile", gets the mark at the end.
TEST(RestoreTarget, KeepBothNamesPutTheMarkBeforeTheExtension)
{
    QTemporaryDir dir;
    const struct
    {
        const char *Name;
        const char *Kept;
    } cases[] = {
        {"Brief.txt", "Brief (wiederhergestellt).txt"},
        {"archiv.tar.gz", "archiv.tar (wiederhergestellt).gz"},
        {"Makefile", "Makefile (wiederhergestellt)"},
        {".profile", ".profile (wiederhergestellt)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TRestoreTarget::KeepBothName(dir.filePath(QString::fromUtf8(c.Name))),
                  dir.filePath(QString::fromUtf8(c.Kept)));
    // With the first marked name already taken, the next choice adds the counter 2 inside the
    // mark, so an existing file is not chosen.
    QuarvoTest::WriteBytes(dir.filePath(QStringLiteral("Brief (wiederhergestellt).txt")), "schon da");
    EXPECT_EQ(TRestoreTarget::KeepBothName(dir.filePath(QStringLiteral("Brief.txt"))),
              dir.filePath(QStringLiteral("Brief (wiederhergestellt 2).txt")));
}

TEST(ArchiveCache, KeepsWhatWasFetchedWithinItsBoundAndRemovesItAtTheEnd)
{
    QTemporaryDir temp;
    QString folder;
    int fetched = 0;
    // fetch builds a fetcher that counts its calls and writes the given bytes to the path the
    // cache hands it. The empty content is passed where the test expects the cached copy and no
    // fetch at all.
    const auto fetch = [&fetched](const QByteArray &content) {
        return [&fetched, content](const QString &path) {
            ++fetched;
            QuarvoTest::WriteBytes(path, content);
        };
    };
    {
        // With a bound of 250 bytes, two 100-byte entries fit, but a third brings the total to
        // 300, so one entry must go.
        TArchiveCache cache(temp.path(), 250);
        folder = cache.Folder();
        const QString a = cache.Get(QStringLiteral("ftp/A"), fetch(QByteArray(100, 'a')));
        // Asking for the same key again returns the same path without calling the fetcher, so the
        // count stays at 1.
        EXPECT_EQ(cache.Get(QStringLiteral("ftp/A"), fetch({})), a);
        EXPECT_EQ(fetched, 1);
        const QString b = cache.Get(QStringLiteral("ftp/B"), fetch(QByteArray(100, 'b')));
        cache.Get(QStringLiteral("ftp/A"), fetch({})); // A is now the most recently used
        // Adding C raises the held bytes to 300. Because A was used after B, B is the least
        // recently used and is deleted, leaving A and C at 200.
        cache.Get(QStringLiteral("ftp/C"), fetch(QByteArray(100, 'c')));
        EXPECT_EQ(fetched, 3);
        EXPECT_TRUE(QFile::exists(a));
        EXPECT_FALSE(QFile::exists(b)); // the least recently used went
        EXPECT_LE(cache.HeldBytes(), 250);
        // A failed fetch leaves nothing behind.
        EXPECT_THROW(cache.Get(QStringLiteral("ftp/D"),
                               [](const QString &path) {
                                   QuarvoTest::WriteBytes(path, "halb");
                                   throw std::runtime_error("abgebrochen");
                               }),
                     std::runtime_error);
        // Only A and C remain: the half-written file of the failed fetch is gone, and the
        // exception reached the caller.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    }
    // Leaving the scope destroys the cache, which must remove its whole folder, not only the
    // files.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace
