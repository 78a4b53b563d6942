/*
 * Writes PNG pictures for a look by eye, in one fixed order: the status icon sheet, then a main
 * window over about sixty generated files, then the status window and tray menu halfway through a
 * real backup and after it, then the help window and each menu of the menu bar. The half-way
 * pictures are taken from a progress-bar signal during the run. Everything after the icon sheet
 * depends on the fixture's window, so the steps run in a single test.
 */
#include "MainFormFixture.h"

#include "ui/common/TListViewStrings.h"
#include "ui/common/TProgramIcons.h"
#include "ui/main/TMainActions.h"
#include "ui/main/TStatusForm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace QuarvoUiTest;

namespace {

void Fill(const QString &path, int size)
{
    // Parent folders are made first, and a file that cannot be opened is left out without a
    // failure; the content is size bytes of 'q'.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(size, 'q'));
}

} // namespace

// Pictures of the main window, of the status window during a run and of the tray menus, for a look by eye;
// written only when QUARVO_SCREENSHOT_DIR names a folder.
TEST(MainWindowScreenshotTest, WritesPicturesOfTheMainWindowStatusWindowAndTrayMenus)
{
    const QString folder = qEnvironmentVariable("QUARVO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set QUARVO_SCREENSHOT_DIR to write the pictures";
    QDir().mkpath(folder);

    // The eleven row icons side by side, at their size and four times larger.
    QPixmap sheet(TProgramIcons::StatusIconCount * 20, 20);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        // Each icon gets a 20-pixel cell, drawn 2 pixels in from its corner.
        for (int i = 0; i < TProgramIcons::StatusIconCount; ++i)
            painter.drawPixmap(i * 20 + 2, 2, TProgramIcons::StatusIcon(i));
    }
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/status-icons.png")));
    EXPECT_TRUE(sheet.scaled(sheet.size() * 4).save(folder + QStringLiteral("/status-icons-x4.png")));

    TMainFormFixture f;
    const QString home = f.Dir.filePath(QStringLiteral("home/anna"));
    const QStringList folders{QStringLiteral("Dokumente/Briefe"), QStringLiteral("Dokumente/Rechnungen"),
                              QStringLiteral("Bilder/Urlaub 2024"), QStringLiteral("Musik")};
    // The sixty files go round the four folders by i % 4, with sizes growing by 7919 bytes: file 0
    // has 20000 bytes, and file 59 (in "Dokumente/Rechnungen") has 20000 + 7919·59 = 487221.
    for (int i = 0; i < 60; ++i)
        Fill(home + u'/' + folders[i % folders.size()] + QStringLiteral("/Datei %1.dat").arg(i), 20000 + 7919 * i);
    Fill(home + QStringLiteral("/Notizen.txt"), 4200);
    QDir().mkpath(f.Dir.filePath(QStringLiteral("sicherung")));
    {
        auto r = f.Record();
        r->SelectSet(QStringLiteral("Privat"));
        r->SetSourceList({home + QStringLiteral("/Dokumente"), home + QStringLiteral("/Bilder"),
                          home + QStringLiteral("/Musik"), home + QStringLiteral("/Notizen.txt")});
        r->SetDestDir(f.Dir.filePath(QStringLiteral("sicherung")));
        r->SetSubDirs(true);
        r->SetInterval(NewIntervalTemplate());
        r->SetShowFileSize(true);
        r->SelectSet(QStringLiteral("Arbeit"));
    }
    // Arguments are replaced before Create(), which copies them, so the window starts with the
    // program name alone.
    f.Arguments = {QStringLiteral("quarvo-backup")};
    TMainForm &form = f.Create();
    form.resize(640, 560);
    // The picture waits until no row's size column shows the unknown-size text, and the
    // expectation fails if qWaitFor's timeout passes first.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (int i = 0; i < form.SourceList().Count(); ++i)
            if (form.SourceList().ListView()->topLevelItem(i)->text(2) == TListViewStrings::UnknownSize())
                return false;
        return true;
    }));
    QTest::qWait(200);
    EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/main-window.png")));
    // At its smallest the window still shows every text whole.
    form.resize(TMainForm::MinWidth, TMainForm::MinHeight);
    QTest::qWait(100);
    EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/main-window-smallest.png")));
    form.resize(640, 560);

    // The status window while the run is half way through.
    bool grabbed = false;
    // The slot runs on each progress change but writes only once, when the bar has reached 50 and
    // the status window holds more than three rows.
    QObject::connect(form.StatusForm().ProgressBar(), &QProgressBar::valueChanged, [&](int value) {
        if (!grabbed && value >= 50 && form.StatusForm().RowCount() > 3) {
            grabbed = true;
            EXPECT_TRUE(form.StatusForm().grab().save(folder + QStringLiteral("/status-window-running.png")));
            EXPECT_TRUE(form.TrayMenu()->grab().save(folder + QStringLiteral("/tray-menu-running.png")));
        }
    });
    form.Actions().ActionExecBackup->trigger();
    // This is checked straight after trigger(), so it passes only if the run and its progress
    // signals are done by the time trigger() returns.
    EXPECT_TRUE(grabbed);
    EXPECT_TRUE(form.StatusForm().grab().save(folder + QStringLiteral("/status-window-finished.png")));
    EXPECT_TRUE(form.TrayMenu()->grab().save(folder + QStringLiteral("/tray-menu.png")));
    // The help window at the options' topic.
    f.Help.OnShowTopic = nullptr;
    f.Help.ShowTopic(204);
    ASSERT_NE(f.Help.Window(), nullptr);
    QTest::qWait(100);
    EXPECT_TRUE(f.Help.Window()->grab().save(folder + QStringLiteral("/help-window.png")));
    f.Help.CloseAll();

    // Only menus directly under the menu bar are taken. The file name comes from the title without
    // '&' and '-', and menus whose title then is empty are skipped.
    for (QMenu *menu : form.menuBar()->findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
        const QString name = menu->title().remove(u'&').remove(u'-');
        if (name.isEmpty())
            continue;
        menu->popup(form.mapToGlobal(QPoint(20, 20)));
        QTest::qWait(50);
        EXPECT_TRUE(menu->grab().save(folder + QStringLiteral("/menu-") + name + QStringLiteral(".png")));
        menu->hide();
    }
}
