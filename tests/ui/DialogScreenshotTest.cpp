/*
 * Shows each dialog with sample content, makes it the active window and saves a grab of it as a
 * PNG named after the case. Without a screenshot folder the test is skipped.
 */
#include "DialogTestSupport.h"

#include "ui/dialogs/TAboutBox.h"
#include "ui/dialogs/TFormProtokoll.h"
#include "ui/dialogs/TIntervalDlg.h"
#include "ui/dialogs/TPasswordDlg.h"

#include <QDir>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace DialogTest;

namespace {

// Pictures of every dialog for a look by eye; written only when QUARVO_SCREENSHOT_DIR names a folder.
TEST(DialogScreenshotTest, WritesAPictureOfEveryDialog)
{
    const QString folder = qEnvironmentVariable("QUARVO_SCREENSHOT_DIR");
    // GTEST_SKIP returns from the test, so nothing is created or shown.
    if (folder.isEmpty())
        GTEST_SKIP() << "set QUARVO_SCREENSHOT_DIR to write the pictures";
    QDir().mkpath(folder);
    auto save = [&](QWidget &widget, const char *name) {
        EXPECT_TRUE(Activate(widget));
        EXPECT_TRUE(widget.grab().save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png")));
        // Hiding each dialog after its picture lets the next one become the only active window.
        widget.hide();
    };

    TRecordingPrompts prompts;
    // A fixed clock keeps the dates the interval dialog shows the same on every run.
    TFixedClock clock(DateTime::Encode(2008, 3, 7, 18, 0));
    TIntervalDlg interval(prompts, clock);
    TInterval monthly;
    monthly.IntervalType = itMonthly;
    monthly.Time = DateTime::EncodeTime(12, 0);
    monthly.MonthlyOrdinal = 2;
    monthly.MonthlyDay = 3;
    monthly.Months = 0xFFF;
    interval.LoadInterval(monthly);
    save(interval, "interval-monthly");
    // The same dialog is switched to its first item and saved a second time.
    interval.SetItemIndex(0);
    save(interval, "interval-hourly");

    TPasswordDlg password(prompts);
    password.SetPassword(QStringLiteral("geheim"));
    save(password, "password");

    TAboutBox about(QStringLiteral("3.1.0.8"));
    save(about, "about");

    TScriptedFileDialogs dialogs;
    TFormProtokoll log(prompts, dialogs);
    QStringList detail;
    for (int i = 0; i < 40; ++i)
        detail << QStringLiteral("05.03.2008 14:07:%1 Komprimiere /home/anna/Dokumente/Brief%1.odt")
                      .arg(i, 2, 10, QLatin1Char('0'));
    log.ShowLines({QStringLiteral("Quarvo Backup 3.1.0.8"), QStringLiteral("*").repeated(67),
                   QStringLiteral("Satz: \"Privat\""),
                   QStringLiteral("Zielverzeichnis: \"/media/sicherung\" 12,50 GB frei")},
                  detail);
    save(log, "log-viewer");
}

} // namespace
