/*
 * Checks the schedule dialog's starting state, how it loads a TInterval and reads one back, and
 * its ExecuteForSet entry point, all against a clock fixed at a Friday evening. Loading fills the
 * controls for the interval's kind. Reading writes back the chosen kind and its values, while
 * fields that belong to other kinds, and Reserved, keep their values. Weekday numbers start at 0
 * for Sunday, so control index i, counted from Monday, stands for day (i + 1) mod 7.
 */
#include "DialogTestSupport.h"

#include "platform/EQuarvoError.h"
#include "settings/TBackupFile.h"
#include "ui/common/TSpinEdit.h"
#include "ui/dialogs/TIntervalDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace DialogTest;

namespace {

// Friday, 7 March 2008, 18:00.
const TDateTime FridayEvening = DateTime::Encode(2008, 3, 7, 18, 0);

class TIntervalDlgTest : public ::testing::Test
{
protected:
    TRecordingPrompts FPrompts;
    TFixedClock FClock{FridayEvening};
};

TEST_F(TIntervalDlgTest, EveryControlStartsWithItsRangeAndValue)
{
    TIntervalDlg dlg(FPrompts, FClock);
    // Lists every spin edit with its range and starting value; SCOPED_TRACE names the row when a
    // check fails.
    struct TSpin
    {
        const char *Name;
        TSpinEdit *Spin;
        int Min, Max, Value;
    };
    const TSpin spins[] = {
        {"HIntHour", dlg.SpinEditHIntHour, 0, 23, 4},     {"HIntMinute", dlg.SpinEditHIntMinute, 0, 59, 0},
        {"HStartHour", dlg.SpinEditHStartHour, 0, 23, 9}, {"HStartMinute", dlg.SpinEditHStartMinute, 0, 59, 0},
        {"HEndHour", dlg.SpinEditHEndHour, 0, 23, 17},    {"HEndMinute", dlg.SpinEditHEndMinute, 0, 59, 0},
        {"DHour", dlg.SpinEditDHour, 0, 23, 12},          {"DMinute", dlg.SpinEditDMinute, 0, 59, 0},
        {"Weekly", dlg.SpinEditWeekly, 1, 9, 1},          {"WHour", dlg.SpinEditWHour, 0, 23, 12},
        {"WMinute", dlg.SpinEditWMinute, 0, 59, 0},       {"Monthly", dlg.SpinEditMonthly, 1, 4, 1},
        {"MHour", dlg.SpinEditMHour, 0, 23, 12},          {"MMinute", dlg.SpinEditMMinute, 0, 59, 0},
    };
    for (const TSpin &s : spins) {
        SCOPED_TRACE(s.Name);
        EXPECT_EQ(s.Spin->minimum(), s.Min);
        EXPECT_EQ(s.Spin->maximum(), s.Max);
        EXPECT_EQ(s.Spin->Value(), s.Value);
    }
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Backup-Intervall"));
    // Index 0 is the hourly kind and 3 the monthly one, matching the labels checked next.
    EXPECT_EQ(dlg.ItemIndex(), 0);
    EXPECT_EQ(dlg.IntervalTypeItems[0]->text(), QStringLiteral("mehrmals t&ägl."));
    EXPECT_EQ(dlg.IntervalTypeItems[3]->text(), QStringLiteral("&Monatlich"));
    EXPECT_EQ(dlg.CheckBoxH[0]->text(), QStringLiteral("Montag"));
    EXPECT_EQ(dlg.CheckBoxD[6]->text(), QStringLiteral("Sonntag"));
    EXPECT_EQ(dlg.CheckBoxM[11]->text(), QStringLiteral("Dezember"));
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(dlg.RadioButtonW[i]->isChecked());
        EXPECT_FALSE(dlg.RadioButtonM[i]->isChecked());
    }
    // Not yet shown: nothing computed, only the hourly group usable.
    EXPECT_EQ(dlg.LabelNextBackup1->text(), QStringLiteral("nächtes Backup"));
    EXPECT_TRUE(dlg.GroupBoxHourly->isEnabled());
    EXPECT_FALSE(dlg.GroupBoxDaily->isEnabled());
    EXPECT_FALSE(dlg.GroupBoxWeekly->isEnabled());
    EXPECT_FALSE(dlg.GroupBoxMonthly->isEnabled());
    EXPECT_TRUE(dlg.OKBtn->isDefault());
}

TEST_F(TIntervalDlgTest, ReadingKeepsTheFieldsOfTheOtherKinds)
{
    TIntervalDlg dlg(FPrompts, FClock);
    TInterval monthly;
    monthly.IntervalType = itMonthly;
    monthly.Time = DateTime::EncodeTime(10, 30);
    monthly.MonthlyOrdinal = 3;
    monthly.MonthlyDay = 5;
    monthly.Months = 0x0F0;
    // Set so the test can show that reading back another kind keeps it.
    monthly.WeekCount = 12; // hand-edited, belongs to the weekly kind
    monthly.Reserved = 6;
    dlg.LoadInterval(monthly);
    EXPECT_EQ(dlg.ItemIndex(), 3);
    // MonthlyDay 5 is Friday, shown on radio index 4.
    EXPECT_TRUE(dlg.RadioButtonM[4]->isChecked()); // Friday
    EXPECT_EQ(dlg.SpinEditMonthly->Value(), 3);
    EXPECT_EQ(dlg.SpinEditMHour->Value(), 10);
    EXPECT_EQ(dlg.SpinEditMMinute->Value(), 30);

    // Switching to daily and ticking Wednesday, index 2, reads back as bit 3.
    dlg.SetItemIndex(1);
    dlg.CheckBoxD[2]->setChecked(true); // Wednesday
    TInterval edited = monthly;
    dlg.ReadInterval(edited);
    EXPECT_EQ(edited.IntervalType, itDaily);
    EXPECT_EQ(edited.DailyDays, 1 << 3);
    // The time comes from the daily spins, still at their 12:00 default, not from the loaded
    // 10:30.
    EXPECT_EQ(edited.Time, DateTime::EncodeTime(12, 0));
    EXPECT_EQ(edited.MonthlyOrdinal, 3);
    EXPECT_EQ(edited.MonthlyDay, 5);
    EXPECT_EQ(edited.Months, 0x0F0);
    EXPECT_EQ(edited.WeekCount, 12);
    EXPECT_EQ(edited.Reserved, 6);

    // Counts are clamped into their fields; letters in an hour field count as its minimum.
    TInterval weekly;
    weekly.IntervalType = itWeekly;
    weekly.WeekCount = 12;
    weekly.WeeklyDay = 0;
    weekly.Time = DateTime::EncodeTime(8, 15, 40);
    dlg.LoadInterval(weekly);
    // WeekCount 12 is above the spin's maximum of 9 and is clamped on load; WeeklyDay 0 selects
    // Sunday at index 6.
    EXPECT_EQ(dlg.SpinEditWeekly->Value(), 9);
    EXPECT_TRUE(dlg.RadioButtonW[6]->isChecked()); // Sunday
    dlg.SpinEditWHour->Editor()->selectAll();
    // Letters typed over the hour read back as 0, its minimum, and the loaded 40 seconds are lost
    // because only hours and minutes are read.
    QTest::keyClicks(dlg.SpinEditWHour->Editor(), QStringLiteral("ab"));
    dlg.ReadInterval(weekly);
    EXPECT_EQ(weekly.WeekCount, 9);
    EXPECT_EQ(weekly.Time, DateTime::EncodeTime(0, 15));

    // LoadInterval rejects the default interval, whereas ExecuteForSet below opens a set holding
    // it on a preset.
    EXPECT_THROW(dlg.LoadInterval(DefaultInterval()), EQuarvoError);
}

TEST_F(TIntervalDlgTest, OpeningForTheCurrentSetStopsTheTimerAndStoresOnOk)
{
    QTemporaryDir dir;
    TBackupFile record;
    record.SetFileName(dir.filePath(QStringLiteral("Backup.ini")));
    record.SelectSet(QStringLiteral("Satz"));
    record.SetDestDir(QStringLiteral("/ziel"));

    bool timer = true;
    int refreshed = 0;
    // The hooks stand in for the timer, the auto-backup query, the control refresh and the modal
    // run, so each Exec lambda drives the open dialog.
    TIntervalDlg::TSetIntervalHooks hooks;
    hooks.SetTimerEnabled = [&](bool on) { timer = on; };
    hooks.AutoBackup = [] { return true; };
    hooks.UpdateControls = [&] { ++refreshed; };

    // A set without a schedule opens on "&Täglich", Wednesday, 12:00; cancel stores nothing.
    hooks.Exec = [&](TIntervalDlg &dlg) {
        // The timer is switched off while the dialog runs.
        EXPECT_FALSE(timer);
        EXPECT_EQ(dlg.ItemIndex(), 1);
        EXPECT_TRUE(dlg.CheckBoxD[2]->isChecked());
        EXPECT_EQ(dlg.SpinEditDHour->Value(), 12);
        return int(QDialog::Rejected);
    };
    // Cancelling returns false, switches the timer back on because AutoBackup answers true,
    // refreshes the controls once and leaves the stored interval at its default.
    EXPECT_FALSE(TIntervalDlg::ExecuteForSet(nullptr, record, FPrompts, FClock, hooks));
    EXPECT_TRUE(timer);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(record.Interval(), DefaultInterval());

    // A weekly schedule stored with 12 weeks comes back as 9 after OK.
    TInterval weekly;
    weekly.IntervalType = itWeekly;
    weekly.WeekCount = 12;
    weekly.WeeklyDay = 1;
    weekly.Time = 0.5;
    weekly.DailyDays = 0x41;
    record.SetInterval(weekly);
    hooks.AutoBackup = [] { return false; };
    hooks.Exec = [&](TIntervalDlg &dlg) {
        EXPECT_FALSE(timer);
        // Clicking OK accepts the dialog, and its result becomes Exec's return value.
        dlg.OKBtn->click();
        return dlg.result();
    };
    EXPECT_TRUE(TIntervalDlg::ExecuteForSet(nullptr, record, FPrompts, FClock, hooks));
    // With AutoBackup false, the timer stays off after the dialog closes.
    EXPECT_FALSE(timer); // automatic backups are off
    // The clamped count is stored, and DailyDays, which belongs to another kind, survives.
    EXPECT_EQ(record.Interval().WeekCount, 9);
    EXPECT_EQ(record.Interval().DailyDays, 0x41);
    EXPECT_TRUE(FPrompts.Shown.isEmpty());
}

} // namespace
