/*
 * Tests the list of paths with type and size columns: its size formatting, folder measuring, the
 * background size job, and the file drop of the extended tree view. The fixture pairs a
 * three-column sorted view with the list, and binds the list to the view before any row is added.
 * Its helpers read a row's size text by path and check that no row still shows the unknown-size
 * placeholder. The size tests process events until every row is measured. AtRound schedules an
 * action a set number of event rounds ahead, so a row can be deleted, or the job switched off,
 * while a measurement is running.
 */
#include "ui/common/TListViewStrings.h"
#include "ui/common/TListViewExt.h"
#include "ui/main/TSizeThread.h"

#include "UiTestSupport.h"
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Creates the parent folders, then fills the file with size bytes of 'x'. An ASSERT_TRUE in a void
// helper returns only from the helper, so the calling test goes on after a failed open.
void WriteFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

struct TListFixture
{
    // Column 2 holds the size text and column 1 the type. Sorting on column 0 in ascending order
    // is what gives the tests a predictable row order.
    TListFixture()
    {
        View.setColumnCount(3);
        View.setSortingEnabled(true);
        View.sortByColumn(0, Qt::AscendingOrder);
        List.SetListView(&View);
    }
    QString SizeOf(const QString &path) const
    {
        // A negative index means the path is not listed; the helper then returns an empty string
        // instead of touching the view.
        const int i = List.IndexOf(path);
        return i < 0 ? QString() : View.topLevelItem(i)->text(2);
    }
    // True only when no top-level row shows the placeholder, so an empty view counts as fully
    // measured.
    bool AllMeasured() const
    {
        for (int i = 0; i < View.topLevelItemCount(); ++i)
            if (View.topLevelItem(i)->text(2) == TListViewStrings::UnknownSize())
                return false;
        return true;
    }
    TListViewExt View;
    TListViewStrings List;
};

// Runs Action at the N-th round of event processing from now; each round handles what was posted before it.
void AtRound(int rounds, std::function<void()> action)
{
    // A zero-delay single shot fires in the next round, and each firing posts itself again with
    // one round fewer. With rounds = 4 the action runs in the fourth round; a value of 1 or less
    // runs it in the first.
    QTimer::singleShot(0, [rounds, action = std::move(action)]() mutable {
        if (rounds <= 1)
            action();
        else
            AtRound(rounds - 1, std::move(action));
    });
}

} // namespace

TEST(TListViewStrings, FormatSizeTable)
{
    // Decimals use a comma and thousands a point. 10239 bytes is 9.999 KB and shows as "10,0 KB",
    // while exactly 10240 shows "10 KB", so the decimal is chosen from the unrounded value.
    // 123456789 bytes is about 117.7 MB, shown as "118 MB". The last row stays in GB at 5120 GB.
    const struct
    {
        double Bytes;
        const char16_t *Text;
    } cases[] = {
        {0, u"0,0 KB"},
        {1536, u"1,5 KB"},
        {10239, u"10,0 KB"},
        {10240, u"10 KB"},
        {1048576, u"1,0 MB"},
        {123456789, u"118 MB"},
        {3.5 * 1073741824.0, u"3,5 GB"},
        {5.0 * 1073741824.0 * 1024, u"5.120,0 GB"},
    };
    // Streaming c.Bytes names the failing row in the test output.
    for (const auto &c : cases)
        EXPECT_EQ(TListViewStrings::FormatSize(c.Bytes), QString::fromUtf16(c.Text)) << c.Bytes;
}

TEST(TListViewStrings, DirectorySizeSkipsDotFoldersAndHonoursRecursion)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("a.bin")), 1000);
    WriteFile(dir.filePath(QStringLiteral(".versteckt")), 24);
    WriteFile(dir.filePath(QStringLiteral("sub/b.bin")), 2000);
    WriteFile(dir.filePath(QStringLiteral(".cache/c.bin")), 50000);
    // Without recursion only top-level files count: the 1000-byte a.bin plus the 24-byte dot file
    // gives 1024, so a dot file is counted.
    EXPECT_EQ(TListViewStrings::DirectorySize(dir.path(), false, {}), 1024.0);
    // With recursion, sub/b.bin adds 2000 for 3024, while the 50000 bytes under the .cache folder
    // stay out, so dot folders are not entered.
    EXPECT_EQ(TListViewStrings::DirectorySize(dir.path(), true, {}), 3024.0);
    // A file path yields that file's own size, and a path that does not exist yields 0.
    EXPECT_EQ(TListViewStrings::DirectorySize(dir.filePath(QStringLiteral("a.bin")), true, {}), 1000.0);
    EXPECT_EQ(TListViewStrings::DirectorySize(dir.filePath(QStringLiteral("fehlt")), true, {}), 0.0);
}

TEST(TListViewStrings, RowsCarryTypeAndPlaceholderAndStaySorted)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("b.txt")), 10);
    TListFixture f;
    f.List.Add(dir.filePath(QStringLiteral("b.txt")));
    f.List.Add(dir.path());
    f.List.Add(QStringLiteral("/gibt/es/nicht"));
    // Sorting on column 0 puts the nonexistent path first, then the folder, then the file inside
    // it, whatever order they were added in.
    EXPECT_EQ(f.List.Strings(),
              (QStringList{QStringLiteral("/gibt/es/nicht"), dir.path(), dir.filePath(QStringLiteral("b.txt"))}));
    // A path that does not exist gets no type, no size text and no icon. An existing folder gets a
    // type and the placeholder, even though the size display is not switched on.
    const QTreeWidgetItem *missing = f.View.topLevelItem(0);
    EXPECT_TRUE(missing->text(1).isEmpty());
    EXPECT_TRUE(missing->text(2).isEmpty());
    EXPECT_TRUE(missing->icon(0).isNull());
    const QTreeWidgetItem *folder = f.View.topLevelItem(1);
    EXPECT_FALSE(folder->text(1).isEmpty());
    EXPECT_EQ(folder->text(2), TListViewStrings::UnknownSize());
}

TEST(TListViewStrings, SizeJobMeasuresEveryRowAndFollowsSubDirs)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("z/a.bin")), 2048);
    WriteFile(dir.filePath(QStringLiteral("z/sub/b.bin")), 2048);
    WriteFile(dir.filePath(QStringLiteral("y.bin")), 1536);
    TListFixture f;
    f.List.Add(dir.filePath(QStringLiteral("z")));
    f.List.SetShowSize(true);
    // qWaitFor keeps processing events until every row is measured or 20 seconds pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.AllMeasured(); }, 20000));
    // Without IncludeSubDirs only z/a.bin counts: 2048 bytes shows as "2,0 KB", and z/sub/b.bin is
    // left out.
    EXPECT_EQ(f.SizeOf(dir.filePath(QStringLiteral("z"))), QStringLiteral("2,0 KB"));

    // A new row that sorts first is measured too.
    f.List.Add(dir.filePath(QStringLiteral("y.bin")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.AllMeasured(); }, 20000));
    // The row that sorts before z is measured as well: 1536 bytes is 1.5 KB.
    EXPECT_EQ(f.SizeOf(dir.filePath(QStringLiteral("y.bin"))), QStringLiteral("1,5 KB"));

    f.List.IncludeSubDirs = true;
    // After the switch, RefreshRows makes the rows measured again; z now counts 2048 + 2048 = 4096
    // bytes, or "4,0 KB".
    f.List.RefreshRows();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.AllMeasured(); }, 20000));
    EXPECT_EQ(f.SizeOf(dir.filePath(QStringLiteral("z"))), QStringLiteral("4,0 KB"));
    f.List.SetShowSize(false);
    // Switching the size display off discards the job, so SizeJob returns null.
    EXPECT_EQ(f.List.SizeJob(), nullptr);
}

TEST(TListViewStrings, AResultForARowThatWentOrASwitchedOffJobIsDropped)
{
    QTemporaryDir dir;
    for (int i = 0; i < 20; ++i)
        WriteFile(dir.filePath(QStringLiteral("a/f%1").arg(i)), 100);
    WriteFile(dir.filePath(QStringLiteral("b/f")), 100);
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));

    {
        TListFixture f;
        // Folder a holds 20 files, so measuring it takes longer than measuring b.
        f.List.Assign({a, b});
        f.List.SetShowSize(true);
        // Row a goes while it is measured; nothing may land on b, which now sits where a was.
        AtRound(4, [&] { f.List.Delete(f.List.IndexOf(a)); });
        // SizeStep must process events itself: the deletion scheduled four rounds ahead has
        // already happened by the time it returns.
        f.List.SizeStep();
        EXPECT_EQ(f.List.Strings(), QStringList{b});
        // b keeps the placeholder, because the result measured for a must not be written into the
        // row index a used to have.
        EXPECT_EQ(f.SizeOf(b), TListViewStrings::UnknownSize());
    }
    {
        TListFixture f;
        f.List.Assign({a, b});
        f.List.SetShowSize(true);
        // Same setup, but the job is switched off in the middle of the measurement: its result is
        // dropped and the job is gone.
        AtRound(4, [&] { f.List.SetShowSize(false); });
        f.List.SizeStep();
        EXPECT_EQ(f.SizeOf(a), TListViewStrings::UnknownSize());
        EXPECT_EQ(f.List.SizeJob(), nullptr);
        // Switched on again, the row is measured after all.
        f.List.SetShowSize(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.AllMeasured(); }, 20000));
        // a holds 20 files of 100 bytes, 2000 bytes in all, shown as "2,0 KB".
        EXPECT_EQ(f.SizeOf(a), QStringLiteral("2,0 KB"));
    }
}

TEST(TListViewExt, DropReportsEveryLocalPathInOrder)
{
    TListViewExt view;
    view.SetDragDropFiles(true);
    view.show();
    QStringList reported;
    view.OnDropFile = [&](TListViewExt &, const QString &name) { reported << name; };
    QMimeData data;
    // Only local-file URLs are reported, in the order given; the https URL is skipped.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")), QUrl(QStringLiteral("https://example.org/x")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/b"))});
    // A drop reaches the widget that accepted the drag when it entered.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Both events go to the viewport, where the view handles dragging and dropping.
    QCoreApplication::sendEvent(view.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    EXPECT_EQ(reported,
              (QStringList{QStringLiteral("/tmp/c.txt"), QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/b")}));

    // With file drops off, the enter and the drop are sent again, and nothing new may be reported,
    // so the count stays at 3.
    view.SetDragDropFiles(false);
    QDragEnterEvent enter2(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter2);
    QDropEvent refused(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &refused);
    EXPECT_EQ(reported.size(), 3);
}
