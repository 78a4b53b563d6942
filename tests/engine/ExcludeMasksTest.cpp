#include "EngineTestFiles.h"
#include "engine/TDirList.h"
#include "engine/TExcludeMasks.h"
#include "engine/TLogHeader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace EngineTest;

namespace {

TEST(ExcludeMasks, TheFourFormsOfAMask)
{
    const QString root = QStringLiteral("/daten/Quelle");
    struct Case
    {
        const char *Mask;
        const char *Relative;
        bool IsDir;
        bool Excluded;
    };
    const Case cases[] = {
        // a name anywhere below the source, file or folder
        {"*.tmp", "a.tmp", false, true},
        {"*.tmp", "tief/unten/b.tmp", false, true},
        {"*.tmp", "a.tmp.txt", false, false},
        {"*~", "Brief.txt~", false, true},
        {"node_modules", "web/node_modules", true, true},
        {"node_modules", "web/node_modules.txt", false, false},
        {"Thumbs.db", "Bilder/Thumbs.db", false, true},
        // letter case matters
        {"*.tmp", "A.TMP", false, false},
        {"Cache", "cache", true, false},
        // a path relative to the source folder; "*" stays inside one folder
        {"Projekte/*/build/", "Projekte/App/build", true, true},
        {"Projekte/*/build/", "Projekte/App/Teil/build", true, false},
        {"Projekte/*/build/", "Alt/Projekte/App/build", true, false},
        {"Projekte/*.log", "Projekte/lauf.log", false, true},
        {"Projekte/*.log", "Projekte/x/lauf.log", false, false},
        // a trailing "/" takes folders only
        {"build/", "build", true, true},
        {"build/", "build", false, false},
        {"build", "build", false, true},
        // an absolute path
        {"/daten/Quelle/Privat/", "Privat", true, true},
        {"/daten/Quelle/Privat/", "Arbeit/Privat", true, false},
        {"/daten/*/geheim.txt", "geheim.txt", false, true},
        {"/daten/*/geheim.txt", "x/geheim.txt", false, false},
        // umlauts
        {"Entwürfe", "Büro/Entwürfe", true, true},
        {"*.bäk", "Größe.bäk", false, true},
        {"Büro/Ärger?.txt", "Büro/Ärger1.txt", false, true},
        {"Entwürfe", "Entwurfe", true, false},
    };
    for (const Case &c : cases) {
        const TExcludeMasks masks({QString::fromUtf8(c.Mask)});
        EXPECT_EQ(masks.Excludes(root, QString::fromUtf8(c.Relative), c.IsDir), c.Excluded)
            << c.Mask << " / " << c.Relative << (c.IsDir ? " (Ordner)" : "");
    }
}

TEST(ExcludeMasks, HomeFolderSourceFoldersAndUnusableMasks)
{
    const TExcludeMasks home({QStringLiteral("~/.cache/")}, QStringLiteral("/home/anna"));
    EXPECT_TRUE(home.Excludes(QStringLiteral("/home/anna"), QStringLiteral(".cache"), true));
    EXPECT_FALSE(home.Excludes(QStringLiteral("/home/anna"), QStringLiteral("x/.cache"), true));
    // A source folder named by an absolute mask, or lying below one, is left out as a whole; name masks apply only
    // below a source.
    EXPECT_TRUE(home.ExcludesSource(QStringLiteral("/home/anna/.cache")));
    EXPECT_TRUE(home.ExcludesSource(QStringLiteral("/home/anna/.cache/thumbnails/")));
    EXPECT_FALSE(home.ExcludesSource(QStringLiteral("/home/anna")));
    EXPECT_FALSE(TExcludeMasks({QStringLiteral("Quelle")}).ExcludesSource(QStringLiteral("/daten/Quelle")));

    EXPECT_EQ(TExcludeMasks::Check(QStringLiteral("*.tmp")), QString());
    EXPECT_FALSE(TExcludeMasks::Check(QStringLiteral("  ")).isEmpty());
    EXPECT_EQ(TExcludeMasks::Check(QStringLiteral("a|b")),
              QStringLiteral("Die Maske darf das Zeichen \"|\" nicht enthalten."));
    // Unusable masks are skipped, the others still work.
    const TExcludeMasks mixed({QStringLiteral(""), QStringLiteral("*.tmp")});
    EXPECT_EQ(mixed.Masks(), QStringList{QStringLiteral("*.tmp")});
    EXPECT_TRUE(TExcludeMasks().IsEmpty());
}

class ExcludedSources : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString Src() const { return Dir.path() + QStringLiteral("/Quelle"); }

    void SetUp() override
    {
        for (const char *name : {"Brief.txt", "Brief.txt~", "alt.tmp", "Büro/Entwürfe/e1.txt", "Büro/Plan.odt",
                                 "Büro/Plan.tmp", "Projekte/App/build/out.o", "Projekte/App/main.cpp",
                                 "web/node_modules/lib/x.js", "web/index.html", "Privat/Tagebuch.txt"})
            WriteFile(Src() + u'/' + QString::fromUtf8(name), "0123456789");
        // Below the excluded folders: many folders that would each cost a listing.
        for (int i = 0; i < 20; ++i)
            WriteFile(Src() + QStringLiteral("/web/node_modules/p%1/index.js").arg(i), "x");
    }

    // The specifications of one directory source, and how many directories were listed for it.
    QStringList Collect(const QStringList &masks, int *listed = nullptr, bool withSubdirs = true)
    {
        TDirList list;
        int count = 0;
        list.ProcessMessages = [&count] { ++count; };
        list.Exclude = TExcludeMasks(masks);
        list.AddDir(Src(), QStringLiteral("*.*"), true, withSubdirs);
        QStringList specs;
        list.GetFileSpecs(specs);
        if (listed)
            *listed = count;
        specs.replaceInStrings(Src() + u'/', QString());
        specs.sort();
        return specs;
    }
};

TEST_F(ExcludedSources, MasksLeaveOutFilesAndFoldersWhichAreNeverListed)
{
    int all = 0;
    const QStringList everything = Collect({}, &all);
    EXPECT_EQ(everything.size(), 28) << Text(everything);

    int listed = 0;
    const QStringList specs =
        Collect({QStringLiteral("*.tmp"), QStringLiteral("*~"), QStringLiteral("node_modules"),
                 QStringLiteral("Projekte/*/build/"), QStringLiteral("Entwürfe"), Src() + QStringLiteral("/Privat/")},
                &listed);
    // A folder without excluded files keeps its one wildcard; one with them is given as its remaining files.
    EXPECT_EQ(specs, (QStringList{QStringLiteral("Brief.txt"), QStringLiteral("Büro/Plan.odt"),
                                  QStringLiteral("Projekte/App/*.*"), QStringLiteral("web/*.*")}))
        << Text(specs);
    // Quelle, Büro, Projekte, Projekte/App, web: the 25 folders below the excluded ones are never listed.
    EXPECT_EQ(listed, 5);
    EXPECT_EQ(all, 30);

    // Without subdirectories only the top folder's own files count.
    EXPECT_EQ(Collect({QStringLiteral("*.tmp")}, nullptr, false),
              (QStringList{QStringLiteral("Brief.txt"), QStringLiteral("Brief.txt~")}));
}

TEST_F(ExcludedSources, AWholeSourceFolderAndSingleFiles)
{
    TDirList list;
    int listed = 0;
    list.ProcessMessages = [&listed] { ++listed; };
    list.Exclude = TExcludeMasks({Src() + QStringLiteral("/Büro/"), QStringLiteral("*.txt")});
    list.AddDir(Src() + QStringLiteral("/Büro"), QStringLiteral("*.*"), true, true);
    // A source given as a single file is never left out, whatever the masks say.
    list.AddFile(Src() + QStringLiteral("/Brief.txt"));
    QStringList specs;
    list.GetFileSpecs(specs);
    EXPECT_EQ(specs, QStringList{Src() + QStringLiteral("/Brief.txt")});
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(ExcludedSources, TheLogHeaderCountsWhatIsBackedUp)
{
    const TExcludeMasks masks({QStringLiteral("*.tmp"), QStringLiteral("node_modules"), QStringLiteral("Büro/")});
    const TLogHeader::TSourceSize size = TLogHeader::SourceSize(Src(), true, masks);
    // Brief.txt, Brief.txt~, Projekte/App/build/out.o, Projekte/App/main.cpp, web/index.html, Privat/Tagebuch.txt
    EXPECT_EQ(size.Files, 6);
    EXPECT_EQ(size.Bytes, 60);
    EXPECT_EQ(TLogHeader::SourceSize(Src(), true, TExcludeMasks({Src() + u'/'})).Files, 0);
}

} // namespace
