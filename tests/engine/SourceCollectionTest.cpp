#include "engine/TDirList.h"
#include "platform/EQuarvoError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Parent folders are created first. Because this helper returns void, an ASSERT failure here ends
// only the helper, not the test.
void Touch(const QString &path, qint64 size = 3)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size)); // sparse: no disk space needed for the large ones
}

struct TooBig
{
    QString Name;
    qint64 Size;
    // The defaulted comparison lets whole vectors of reports be compared at once.
    bool operator==(const TooBig &) const = default;
};

struct Collected
{
    QStringList Specs;
    std::vector<TooBig> Reports;
};

Collected Collect(TDirList &list)
{
    Collected result;
    list.OnFileTooBig = [&result](TFilesList &, const QString &name, qint64 size) {
        result.Reports.push_back({name, size});
    };
    return result;
}

class SourceCollection : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString Root() const { return Dir.path(); }
};

// The hidden folder is included. The empty folder, and "sub", which holds only a folder, get no
// spec; without SubDirs only the top spec remains.
TEST_F(SourceCollection, OneSpecificationPerDirectoryHoldingFilesInPreOrder)
{
    Touch(Root() + QStringLiteral("/src/a.txt"));
    Touch(Root() + QStringLiteral("/src/.hidden/x"));
    Touch(Root() + QStringLiteral("/src/sub/deeper/b.txt"));
    QDir().mkpath(Root() + QStringLiteral("/src/empty"));
    const QString src = Root() + QStringLiteral("/src");

    struct Case
    {
        bool SubDirs;
        QStringList Expected;
    };
    const Case cases[] = {
        {false, {src + QStringLiteral("/*.*")}},
        {true,
         {src + QStringLiteral("/*.*"), src + QStringLiteral("/.hidden/*.*"), src + QStringLiteral("/sub/deeper/*.*")}},
    };
    for (const Case &c : cases) {
        TDirList list;
        list.AddDir(src, QStringLiteral("*.*"), true, c.SubDirs);
        QStringList specs;
        list.GetFileSpecs(specs);
        // The platform's order within a directory is not fixed; the top directory always comes first.
        ASSERT_EQ(specs.size(), c.Expected.size()) << specs.join(u',').toStdString();
        EXPECT_EQ(specs.first(), c.Expected.first());
        EXPECT_EQ(QSet<QString>(specs.begin(), specs.end()), QSet<QString>(c.Expected.begin(), c.Expected.end()));
    }
}

TEST_F(SourceCollection, DirectoryWithOnlySubdirectoriesAddsNothingOfItsOwn)
{
    Touch(Root() + QStringLiteral("/only/sub/f"));
    TDirList list;
    list.AddDir(Root() + QStringLiteral("/only/"), QStringLiteral("*.*"), true, true);
    QStringList specs;
    list.GetFileSpecs(specs);
    // The trailing slash of the source does not appear in the spec, and "only" itself, holding no
    // files, adds none.
    EXPECT_EQ(specs, QStringList{Root() + QStringLiteral("/only/sub/*.*")});
}

// A file one byte below DefaultMaxFileSize is not reported, while one exactly at the limit is
// reported with its true size. Without descent nothing at all is reported, even for the file in
// the top folder. Reports are sorted by name because the scan order is not fixed.
TEST_F(SourceCollection, TooBigFilesAreReportedWithTheirTrueSizeOnlyWhenDescending)
{
    const qint64 limit = DefaultMaxFileSize;
    Touch(Root() + QStringLiteral("/big/below"), limit - 1);
    Touch(Root() + QStringLiteral("/big/exact"), limit);
    Touch(Root() + QStringLiteral("/big/sub/huge"), qint64(5) << 30);

    for (const bool subDirs : {false, true}) {
        TDirList list;
        Collected got = Collect(list);
        list.AddDir(Root() + QStringLiteral("/big"), QStringLiteral("*.*"), true, subDirs);
        std::vector<TooBig> expected;
        if (subDirs)
            expected = {{Root() + QStringLiteral("/big/exact"), limit},
                        {Root() + QStringLiteral("/big/sub/huge"), qint64(5) << 30}};
        auto byName = [](const TooBig &a, const TooBig &b) { return a.Name < b.Name; };
        std::sort(got.Reports.begin(), got.Reports.end(), byName);
        EXPECT_EQ(got.Reports, expected) << "subdirectories " << subDirs;
    }

    TDirList single;
    Collected got = Collect(single);
    single.AddFile(Root() + QStringLiteral("/big/exact"));
    QStringList specs;
    single.GetFileSpecs(specs);
    // A file added on its own still gets its own spec, although it is reported as too big.
    EXPECT_EQ(specs, QStringList{Root() + QStringLiteral("/big/exact")});
    EXPECT_EQ(got.Reports, (std::vector<TooBig>{{Root() + QStringLiteral("/big/exact"), limit}}));
}

TEST_F(SourceCollection, RecycleBinsAreSkippedBelowTheTopUnlessIncluded)
{
    Touch(Root() + QStringLiteral("/vol/keep.txt"));
    Touch(Root() + QStringLiteral("/vol/.Trash-1000/files/gone.txt"));
    Touch(Root() + QStringLiteral("/vol/.Trash/files/gone.txt"));
    Touch(Root() + QStringLiteral("/vol/.Trashy/kept.txt"));
    const QString vol = Root() + QStringLiteral("/vol");
    for (const bool exclude : {true, false}) {
        TDirList list;
        list.AddDir(vol, QStringLiteral("*.*"), exclude, true);
        QStringList specs;
        list.GetFileSpecs(specs);
        // With the flag set, ".Trash-1000" and ".Trash" are skipped, leaving the top folder and
        // ".Trashy" (2). Without it, their "files" folders are added too (4). ".Trashy" is kept in
        // both cases, since only exact bin names count.
        EXPECT_EQ(specs.size(), exclude ? 2 : 4) << specs.join(u',').toStdString();
        EXPECT_TRUE(specs.contains(vol + QStringLiteral("/.Trashy/*.*")));
    }
    // A source that is itself a recycle bin is scanned like any other.
    TDirList list;
    list.AddDir(vol + QStringLiteral("/.Trash"), QStringLiteral("*.*"), true, true);
    QStringList specs;
    list.GetFileSpecs(specs);
    EXPECT_EQ(specs, QStringList{vol + QStringLiteral("/.Trash/files/*.*")});
}

TEST_F(SourceCollection, LinkBackIntoItsOwnTreeIsNotEnteredEndlessly)
{
    Touch(Root() + QStringLiteral("/loop/a/f"));
    ASSERT_TRUE(QFile::link(Root() + QStringLiteral("/loop"), Root() + QStringLiteral("/loop/a/back")));
    TDirList list;
    list.AddDir(Root() + QStringLiteral("/loop"), QStringLiteral("*.*"), true, true);
    QStringList specs;
    list.GetFileSpecs(specs);
    // The loop's top holds no files, and the link back to it is not scanned again, so exactly one
    // spec results.
    EXPECT_EQ(specs, QStringList{Root() + QStringLiteral("/loop/a/*.*")});
}

TEST_F(SourceCollection, MissingObjectsRaiseTheirMessages)
{
    const QString missing = Root() + QStringLiteral("/nicht/da.txt");
    struct Case
    {
        std::function<void()> Call;
        QString Message;
    };
    TDirList list;
    TFilesList files;
    TFilesList dirFiles;
    dirFiles.DirMode = true;
    // A FilesList in DirMode reports the directory part of the spec, with its trailing slash,
    // instead of the file.
    const Case cases[] = {
        {[&] { list.AddFile(missing); },
         QStringLiteral("DirList: Die Datei mit dem Namen \"%1\" existiert nicht").arg(missing)},
        {[&] { list.Add(missing); },
         QStringLiteral("DirList: Das Verzeichnis oder die Datei mit dem Namen \"%1\" existiert nicht").arg(missing)},
        {[&] { files.Add(missing); },
         QStringLiteral("FilesList: Die Datei mit dem Namen \"%1\" existiert nicht").arg(missing)},
        {[&] { dirFiles.Add(Root() + QStringLiteral("/nicht/*.*")); },
         QStringLiteral("FilesList: Das Verzeichnis mit dem Namen \"%1\" existiert nicht")
             .arg(Root() + QStringLiteral("/nicht/"))},
    };
    for (const Case &c : cases) {
        try {
            c.Call();
            ADD_FAILURE() << "no error for " << c.Message.toStdString();
        } catch (const EQuarvoError &e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // None of the failing adds left an entry behind.
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
