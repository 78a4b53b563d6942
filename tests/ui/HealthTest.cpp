#include "MainFormFixture.h"

#include "ui/common/TProgramIcons.h"
#include "ui/health/THealthMonitor.h"
#include "ui/health/THealthOverview.h"
#include "ui/main/TBackupSetMenu.h"
#include "ui/main/TMainActions.h"
#include "ui/main/TMainHealth.h"
#include "ui/main/TNotificationIcon.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace QuarvoUiTest;
using DateTime::Encode;

namespace {

// One set in each state on Tuesday, 5 March 2024, 10:00 (the fixture's clock); the scheduled ones are due daily at
// 08:00. None has sources, so the start's scheduling pass runs none of them; "Gut" gets them for the run button.
void PrepareOneSetInEachState(TMainFormFixture &f)
{
    TInterval daily;
    daily.IntervalType = itDaily;
    daily.DailyDays = 0x7F;
    daily.Time = DateTime::EncodeTime(8, 0);
    auto r = f.Record();
    const auto add = [&](const QString &name, const TInterval &interval, std::optional<TDateTime> lastBackup) {
        r->SelectSet(name);
        r->SetInterval(interval);
        r->SetDestDir(f.Dir.filePath(QStringLiteral("ziel")));
        if (lastBackup)
            r->SetLastBackup(*lastBackup);
    };
    add(QStringLiteral("Gut"), daily, Encode(2024, 3, 5, 8, 0, 5));
    r->SetLastRunOf(QStringLiteral("Gut"), Encode(2024, 3, 5, 8, 0, 5), TRunResult::Success, {},
                    f.Dir.filePath(QStringLiteral("ziel/B0004.zip")));
    add(QStringLiteral("Kaputt"), daily, Encode(2024, 3, 5, 8, 0, 5));
    r->SetLastRunOf(QStringLiteral("Kaputt"), Encode(2024, 3, 5, 9, 0), TRunResult::Failed,
                    QStringLiteral("Zielverzeichnis \"/media/usb\" existiert nicht"), {});
    add(QStringLiteral("Vergessen"), daily, Encode(2024, 3, 3, 8, 0, 5));
    add(QStringLiteral("Warnung"), DefaultInterval(), Encode(2024, 3, 1, 18, 0));
    r->SetLastRunOf(QStringLiteral("Warnung"), Encode(2024, 3, 1, 18, 0), TRunResult::Warnings,
                    QStringLiteral("Quellobjekt \"/alt\" existiert nicht"), {});
    add(QStringLiteral("Neu"), daily, std::nullopt);
    add(QStringLiteral("Von Hand"), DefaultInterval(), std::nullopt);
}

// The colour at a point of a picture of the icon, 32 pixels wide.
QColor Pixel(const QIcon &icon, int x, int y)
{
    return icon.pixmap(32, 32).toImage().pixelColor(x, y);
}

} // namespace

TEST(Health, TrayTipIconOverlayAndOneBalloonPerChange)
{
    TMainFormFixture f;
    PrepareOneSetInEachState(f);
    TMainForm &form = f.Create();
    TNotificationIcon &tray = form.TrayIcon();
    THealthMonitor &monitor = form.Health().Monitor();

    // The worst state: the failed set, in the tip, the status bar and an error sign over the picture.
    EXPECT_EQ(tray.Tip(), QStringLiteral("Quarvo Backup\nLetztes Backup von \"Kaputt\" fehlgeschlagen"));
    EXPECT_TRUE(form.StatusPanel(1).endsWith(QStringLiteral("Letztes Backup von \"Kaputt\" fehlgeschlagen")))
        << form.StatusPanel(1).toStdString();
    const QIcon plain = TProgramIcons::ApplicationIcon();
    EXPECT_EQ(Pixel(tray.Icon(), 8, 6), Pixel(plain, 8, 6)); // the picture itself stays
    const QColor sign = Pixel(tray.Icon(), 23, 20);
    EXPECT_NE(sign, Pixel(plain, 23, 20));
    EXPECT_GT(sign.red(), 180) << sign.name().toStdString(); // red: an error, not a warning's yellow
    EXPECT_GT(sign.red() - sign.green(), 60) << sign.name().toStdString();

    // The menu marks every set that is not ok.
    QStringList marked;
    for (QAction *entry : form.SetMenu().SetEntries()) {
        if (!entry->icon().isNull())
            marked.append(entry->data().toString() + u'=' + entry->statusTip());
    }
    EXPECT_EQ(marked.join(u' '),
              QStringLiteral("Kaputt=fehlgeschlagen Vergessen=überfällig Warnung=Warnungen Neu=nie gesichert"));

    // One balloon at the start names the failure; a click shows the window with that set.
    EXPECT_EQ(tray.LastBalloon().Kind, 3);
    EXPECT_EQ(tray.LastBalloon().Title, QStringLiteral("Backup fehlgeschlagen"));
    EXPECT_EQ(tray.LastBalloon().Text, QStringLiteral("Satz: Kaputt\rZielverzeichnis \"/media/usb\" existiert nicht"));
    EXPECT_TRUE(form.Hidden());
    tray.BalloonClicked();
    EXPECT_FALSE(form.Hidden());
    EXPECT_EQ(form.BackupFile().CurrentSet(), QStringLiteral("Kaputt"));

    // Judged again without a change: no second balloon.
    tray.ShowTrayBalloon(1, 1000, QStringLiteral("vorher"), QString());
    monitor.Refresh();
    EXPECT_EQ(tray.LastBalloon().Title, QStringLiteral("vorher"));

    // The failed set succeeds: the overdue one is now the worst, and nothing new is told.
    f.Record()->SetLastRunOf(QStringLiteral("Kaputt"), Encode(2024, 3, 5, 9, 30), TRunResult::Success, {}, {});
    monitor.Refresh();
    EXPECT_EQ(tray.Tip(), QStringLiteral("Quarvo Backup\nBackup von \"Vergessen\" überfällig"));
    EXPECT_EQ(tray.LastBalloon().Title, QStringLiteral("vorher"));
    // It fails again: told again.
    f.Record()->SetLastRunOf(QStringLiteral("Kaputt"), Encode(2024, 3, 5, 9, 45), TRunResult::Cancelled,
                             QStringLiteral("Backup wurde abgebrochen"), {});
    monitor.Refresh();
    EXPECT_EQ(tray.LastBalloon().Text, QStringLiteral("Satz: Kaputt\rBackup wurde abgebrochen"));

    // All well: the plain picture and the plain tip.
    {
        auto r = f.Record();
        for (const QString &set : {QStringLiteral("Kaputt"), QStringLiteral("Vergessen"), QStringLiteral("Warnung"),
                                   QStringLiteral("Neu")}) {
            r->SelectSet(set);
            r->SetLastBackup(Encode(2024, 3, 5, 9, 50));
            r->SetLastRunOf(set, Encode(2024, 3, 5, 9, 50), TRunResult::Success, {}, {});
        }
    }
    monitor.Refresh();
    EXPECT_EQ(tray.Tip(), QStringLiteral("Quarvo Backup"));
    EXPECT_EQ(tray.Icon().pixmap(32, 32).toImage(), plain.pixmap(32, 32).toImage());
    for (QAction *entry : form.SetMenu().SetEntries())
        EXPECT_TRUE(entry->icon().isNull()) << entry->text().toStdString();
}

TEST(Health, WithAutoBackupOffADueSetOffersToSwitchItOn)
{
    TMainFormFixture f;
    PrepareOneSetInEachState(f);
    TMainForm &form = f.Create();
    TNotificationIcon &tray = form.TrayIcon();
    form.Actions().ActionToggleAutoBackup->trigger();
    ASSERT_EQ(form.StatusPanel(0), QStringLiteral("MANU"));

    // Tomorrow at 08:00:30 "Gut" is due; with automatic backups on it would run now, so it is not late yet.
    f.Clock.Value = Encode(2024, 3, 6, 8, 0, 30);
    tray.ShowTrayBalloon(1, 1000, QStringLiteral("vorher"), QString());
    form.Health().Monitor().Refresh();
    EXPECT_EQ(tray.LastBalloon().Kind, 2);
    EXPECT_EQ(tray.LastBalloon().Title, QStringLiteral("Backup fällig, Auto-Backup ist ausgeschaltet"));
    EXPECT_EQ(tray.LastBalloon().Text, QStringLiteral("Satz: Gut\rAuto-Backup wieder einschalten: hier klicken"));
    tray.BalloonClicked();
    EXPECT_TRUE(form.AutoBackup());
    EXPECT_EQ(form.StatusPanel(0), QStringLiteral("AUTO"));
    EXPECT_EQ(form.Health().Monitor().StateOf(QStringLiteral("Gut")), TSetState::Ok);
}

TEST(Health, OverviewRowsSelectionAndRun)
{
    TMainFormFixture f;
    PrepareOneSetInEachState(f);
    QDir().mkpath(f.Dir.filePath(QStringLiteral("quelle")));
    QFile source(f.Dir.filePath(QStringLiteral("quelle/a.txt")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("Inhalt");
    source.close();
    QDir().mkpath(f.Dir.filePath(QStringLiteral("ziel")));
    f.Record()->SetSourceList({f.Dir.filePath(QStringLiteral("quelle"))}); // the last set written: "Von Hand"
    TMainForm &form = f.Create();
    form.ActionShowWindowExecute();

    EXPECT_EQ(form.Actions().ActionHealthOverview->text(), QStringLiteral("&Übersicht..."));
    form.Actions().ActionHealthOverview->trigger();
    THealthOverview *overview = form.Health().Overview();
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->isVisible());
    QTableWidget &table = *overview->Table;
    ASSERT_EQ(table.rowCount(), 6);
    const QString ziel = f.Dir.filePath(QStringLiteral("ziel"));
    const QList<QStringList> rows{
        {QStringLiteral("Gut"), QStringLiteral("OK"), QStringLiteral("05.03.2024 08:00:05"),
         QStringLiteral("05.03.2024 08:00:05"), QStringLiteral("06.03.2024 08:00:00"),
         ziel + QStringLiteral("/B0004.zip"), QString()},
        {QStringLiteral("Kaputt"), QStringLiteral("fehlgeschlagen"), QStringLiteral("05.03.2024 09:00:00"),
         QStringLiteral("05.03.2024 08:00:05"), QStringLiteral("06.03.2024 08:00:00"), QString(),
         QStringLiteral("Zielverzeichnis \"/media/usb\" existiert nicht")},
        {QStringLiteral("Vergessen"), QStringLiteral("überfällig"), QString(), QStringLiteral("03.03.2024 08:00:05"),
         QStringLiteral("04.03.2024 08:00:00"), QString(), QString()},
        {QStringLiteral("Warnung"), QStringLiteral("Warnungen"), QStringLiteral("01.03.2024 18:00:00"),
         QStringLiteral("01.03.2024 18:00:00"), QString(), QString(),
         QStringLiteral("Quellobjekt \"/alt\" existiert nicht")},
        {QStringLiteral("Neu"), QStringLiteral("nie gesichert"), QString(), QString(),
         QStringLiteral("06.03.2024 08:00:00"), QString(), QString()},
        {QStringLiteral("Von Hand"), QStringLiteral("manuell"), QString(), QString(), QString(), QString(), QString()},
    };
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(overview->RowTexts(row), rows[row]) << row;
        EXPECT_FALSE(table.item(row, THealthOverview::ColState)->icon().isNull()) << row;
    }

    // A double-click makes the set current.
    QTableWidgetItem *forgotten = table.item(2, THealthOverview::ColName);
    const QPoint where = table.visualItemRect(forgotten).center();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, where);
    EXPECT_EQ(form.BackupFile().CurrentSet(), QStringLiteral("Vergessen"));

    // The button runs the selected set; its row then shows the run.
    overview->SelectSet(QStringLiteral("Von Hand"));
    ASSERT_TRUE(overview->ButtonRun->isEnabled());
    overview->ButtonRun->click();
    EXPECT_EQ(form.BackupFile().CurrentSet(), QStringLiteral("Von Hand"));
    EXPECT_TRUE(QFile::exists(ziel + QStringLiteral("/B0000.zip"))) << f.Prompts.Texts().join(u'|').toStdString();
    EXPECT_EQ(overview->RowTexts(5),
              (QStringList{QStringLiteral("Von Hand"), QStringLiteral("OK"), QStringLiteral("05.03.2024 10:00:00"),
                           QStringLiteral("05.03.2024 10:00:00"), QString(), ziel + QStringLiteral("/B0000.zip"),
                           QString()}));
    EXPECT_EQ(overview->SelectedSet(), QStringLiteral("Von Hand"));
}

// Pictures of the overview, the "Backup-Satz" menu with its marks and the tray icon in each state with its tip,
// for a look by eye; written only when QUARVO_SCREENSHOT_DIR names a folder.
TEST(HealthScreenshotTest, WritesTheOverviewTheMenuAndTheTray)
{
    const QString folder = qEnvironmentVariable("QUARVO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set QUARVO_SCREENSHOT_DIR to write the pictures";
    QDir().mkpath(folder);
    TMainFormFixture f;
    PrepareOneSetInEachState(f);
    TMainForm &form = f.Create();
    form.ActionShowWindowExecute();
    form.Actions().ActionHealthOverview->trigger();
    THealthOverview *overview = form.Health().Overview();
    ASSERT_NE(overview, nullptr);
    overview->SelectSet(QStringLiteral("Kaputt"));
    QTest::qWait(50);
    EXPECT_TRUE(overview->grab().save(folder + QStringLiteral("/health-overview.png")));

    QMenu *menu = form.BackupSetMenu();
    menu->popup(form.mapToGlobal(QPoint(20, 20)));
    QTest::qWait(50);
    EXPECT_TRUE(menu->grab().save(folder + QStringLiteral("/health-set-menu.png")));
    menu->hide();

    // The tray as a panel shows it: the icon at 22 and 32 pixels in each state, and the tip beside it.
    const struct
    {
        TSetState State;
        QString Tip;
    } rows[] = {
        {TSetState::Ok, QStringLiteral("Quarvo Backup")},
        {TSetState::Warnings, QStringLiteral("Quarvo Backup\nLetztes Backup von \"Warnung\" mit Warnungen")},
        {TSetState::Failed, form.TrayIcon().Tip()},
    };
    QPixmap panel(520, 3 * 44 + 8);
    panel.fill(QColor(0x30, 0x30, 0x34));
    {
        QPainter painter(&panel);
        int y = 6;
        for (const auto &row : rows) {
            painter.drawPixmap(8, y + 5, TProgramIcons::ApplicationIcon(row.State).pixmap(22, 22));
            painter.drawPixmap(40, y, TProgramIcons::ApplicationIcon(row.State).pixmap(32, 32));
            painter.fillRect(QRect(84, y, 420, 36), QColor(0xff, 0xff, 0xe1));
            painter.setPen(Qt::black);
            painter.drawText(QRect(90, y, 410, 36), Qt::AlignVCenter, row.Tip);
            y += 44;
        }
    }
    EXPECT_TRUE(panel.save(folder + QStringLiteral("/health-tray.png")));
    EXPECT_TRUE(form.TrayIcon().Icon().pixmap(64, 64).save(folder + QStringLiteral("/health-tray-icon-64.png")));
}
