// Work files that a killed run left in the temporary folder.

#include "EngineTestFiles.h"
#include "engine/zip/TZipMaster.h"
#include "engine/zip/TZipWorkFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace EngineTest;

namespace {

QStringList Leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("QuarvoZip-*.tmp*")}, QDir::Files, QDir::Name);
}

TEST(ZipWorkFolder, LeftoversGoOnlyWhenNoOtherRunUsesTheFolder)
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    const auto leave = [&] {
        WriteFile(temp + QStringLiteral("/QuarvoZip-abcdef.tmp"), "halbes Archiv");
        WriteFile(temp + QStringLiteral("/QuarvoZip-abcdef.tmp.x1y2z3"), "halbes Archiv");
    };
    WriteFile(temp + QStringLiteral("/Fremd.tmp"), "gehört jemand anderem");
    leave();
    {
        // Another run is at work: its files stay.
        const TZipWorkFolder other(temp);
        EXPECT_EQ(other.Removed(), 2);
        leave();
        const TZipWorkFolder second(temp);
        EXPECT_EQ(second.Removed(), 0);
        EXPECT_EQ(Leftovers(temp).size(), 2);
    }

    // A whole archive run clears them and leaves nothing of its own.
    WriteFile(dir.filePath(QStringLiteral("Quelle/a.txt")), "Inhalt");
    TZipMaster zip;
    zip.TempDir = temp;
    zip.ZipFileName = dir.filePath(QStringLiteral("B0000.zip"));
    zip.FSpecArgs = {dir.filePath(QStringLiteral("Quelle/*.*"))};
    EXPECT_EQ(zip.Add(), 0);
    EXPECT_EQ(Leftovers(temp), QStringList());
    EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("/Fremd.tmp")));
    EXPECT_TRUE(QFileInfo::exists(zip.ZipFileName));
}

} // namespace
