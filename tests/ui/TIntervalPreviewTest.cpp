/*
 * Checks the schedule dialog's next-backup preview and the checks made on OK, against a clock
 * fixed at Friday, 7 March 2008, 18:00. The preview is computed only once the dialog is shown,
 * then again as controls change. A preview that cannot be computed shows a fixed text without a
 * prompt. OK instead reports the first problem as an error prompt and keeps the dialog open and
 * rejected.
 */
#include "DialogTestSupport.h"

#include "ui/common/TSpinEdit.h"
#include "ui/dialogs/TIntervalDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace DialogTest;

namespace {

// Friday, 7 March 2008, 18:00.
const TDateTime FridayEvening = DateTime::Encode(2008, 3, 7, 18, 0);

class TIntervalPreviewTest : public ::testing::Test
{
protected:
    TRecordingPrompts FPrompts;
    TFixedClock FClock{FridayEvening};
};

TEST_F(TIntervalPreviewTest, PreviewShowsTheNextTwoTimesOnceActive)
{
    TIntervalDlg dlg(FPrompts, FClock);
    TInterval hourly;
    hourly.IntervalType = itHourly;
    hourly.Time = DateTime::EncodeTime(9, 0);
    hourly.EndTime = DateTime::EncodeTime(17, 0);
    hourly.Step = DateTime::EncodeTime(4, 0);
    hourly.HourlyDays = 0x3E; // Monday to Friday
    dlg.LoadInterval(hourly);
    EXPECT_EQ(dlg.LabelNextBackup1->text(), QStringLiteral("nächtes Backup"));

    ASSERT_TRUE(Activate(dlg));
    // Friday 18:00 is past the 17:00 end, and 0x3E sets bits 1 to 5, which skips Saturday and
    // Sunday. So the first slot is Monday 09:00, and the next, four hours on, is 13:00.
    EXPECT_EQ(dlg.LabelNextBackup1->text(), QStringLiteral("Montag, 10. März 2008 09:00"));
    EXPECT_EQ(dlg.LabelNextBackup2->text(), QStringLiteral("Montag, 10. März 2008 13:00"));

    // Any failure empties the preview without a message.
    dlg.CheckBoxH[0]->setChecked(false);
    // With every hourly day cleared, no date can be computed, and the second label is emptied.
    for (QCheckBox *box : dlg.CheckBoxH)
        box->setChecked(false);
    EXPECT_EQ(dlg.LabelNextBackup1->text(), QStringLiteral("kein Datum berechenbar"));
    EXPECT_EQ(dlg.LabelNextBackup2->text(), QString());
    EXPECT_TRUE(FPrompts.Shown.isEmpty());
}

TEST_F(TIntervalPreviewTest, OkStaysOpenWithTheMessageOfTheFirstProblem)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TIntervalDlg &)> Edit;
        QString Message;
    };
    const TCase cases[] = {
        {"weekly without weekday", [](TIntervalDlg &d) { d.SetItemIndex(2); },
         QStringLiteral("Ungültiger Wochentag in \"Wöchentlich\"")},
        {"monthly without weekday",
         [](TIntervalDlg &d) {
             d.SetItemIndex(3);
             // A month is ticked so that the missing weekday is the problem reported.
             d.CheckBoxM[0]->setChecked(true);
         },
         QStringLiteral("Ungültiger Wochentag in \"Monatlich\"")},
        {"daily without weekday", [](TIntervalDlg &d) { d.SetItemIndex(1); },
         QStringLiteral("Es muß mindestens ein Wochentag angegeben werden")},
        {"hour typed out of range",
         [](TIntervalDlg &d) {
             d.SetItemIndex(1);
             d.CheckBoxD[0]->setChecked(true);
             d.SpinEditDHour->Editor()->selectAll();
             // Typing 45 goes past the 0 to 23 hour range, and the error comes from encoding the
             // time.
             QTest::keyClicks(d.SpinEditDHour->Editor(), QStringLiteral("45"));
         },
         QStringLiteral("Ungültiges Argument zum Codieren der Uhrzeit")},
        {"start not before end",
         [](TIntervalDlg &d) {
             d.CheckBoxH[0]->setChecked(true);
             // A start of 17:00 equals the default end of 17:00, so the start is not before the
             // end.
             d.SpinEditHStartHour->setValue(17);
         },
         QStringLiteral("Die Startzeit muß vor der Endzeit liegen")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TIntervalDlg dlg(FPrompts, FClock);
        ASSERT_TRUE(Activate(dlg));
        // Prompts left from earlier cases are cleared, so only the one from this OK is counted.
        FPrompts.Shown.clear();
        c.Edit(dlg);
        EXPECT_EQ(dlg.LabelNextBackup1->text(), QStringLiteral("kein Datum berechenbar"));
        dlg.OKBtn->click();
        EXPECT_TRUE(dlg.isVisible());
        // The dialog stays visible with a rejected result.
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        ASSERT_EQ(FPrompts.Shown.size(), 1);
        EXPECT_EQ(FPrompts.Shown[0].Kind, TPromptKind::Error);
        EXPECT_EQ(FPrompts.Shown[0].Text, c.Message);
    }
}

} // namespace
