/*
 * Edits a backup schedule of one of four kinds: several times a day, daily, weekly or monthly. A
 * radio group picks the kind and enables only that kind's group of controls. LoadInterval fills
 * the controls from a TInterval, and ReadInterval writes the chosen kind's fields back. Every
 * change reads the controls into a fresh default interval, validates it and previews the next two
 * backup times. OK accepts only a valid interval, and ExecuteForSet runs the whole edit for a
 * set's record while the backup timer is paused.
 */
#include "ui/dialogs/TIntervalDlg.h"

#include "platform/EQuarvoError.h"
#include "platform/TClock.h"
#include "platform/TUserPrompts.h"
#include "schedule/IntervalModel.h"
#include "settings/TCustomBackupFile.h"
#include "ui/common/TGermanUi.h"
#include "ui/common/TSpinEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Monday first, as the controls are laid out; the value is the weekday number (0 = Sunday).
constexpr std::array<int, 7> ControlWeekday = {1, 2, 3, 4, 5, 6, 0};

const QString TypeError = QStringLiteral("Ungültiger Intervalltyp");
const QString TimeError = QStringLiteral("Ungültiges Argument zum Codieren der Uhrzeit");

// Values outside a clock time throw TimeError before they reach EncodeTime.
TDateTime EncodeHourMinute(const TSpinEdit *hour, const TSpinEdit *minute)
{
    const int h = hour->Value();
    const int m = minute->Value();
    if (h < 0 || h > 23 || m < 0 || m > 59)
        throw EQuarvoError(TimeError);
    return DateTime::EncodeTime(h, m);
}

// Hours and minutes of a time value or a duration, seconds dropped.
void SetHourMinute(double days, TSpinEdit *hour, TSpinEdit *minute)
{
    // Rounds to whole milliseconds, then truncates to hours and minutes. Example: 16,200,000 ms
    // gives hour 4 and minute 30 (270 whole minutes, modulo 60). Hours stop at 99 for long
    // durations.
    const auto msecs = static_cast<long long>(std::llround(days * DateTime::MSecsPerDay));
    hour->setValue(static_cast<int>(std::min<long long>(msecs / 3600000, 99)));
    minute->setValue(static_cast<int>((msecs / 60000) % 60));
}

std::uint8_t ReadDays(const std::array<QCheckBox *, 7> &boxes)
{
    std::uint8_t days = 0;
    for (int i = 0; i < 7; ++i) {
        // Each checked box sets the bit of its weekday number: Monday sets bit 1 and Sunday bit 0,
        // so Monday plus Sunday gives 3.
        if (boxes[i]->isChecked())
            days |= static_cast<std::uint8_t>(1u << ControlWeekday[i]);
    }
    return days;
}

void LoadDays(const std::array<QCheckBox *, 7> &boxes, std::uint8_t days)
{
    // The reverse of ReadDays; bit 7 is never read.
    for (int i = 0; i < 7; ++i)
        boxes[i]->setChecked(days & (1u << ControlWeekday[i]));
}

std::uint8_t ReadWeekday(const std::array<QRadioButton *, 7> &buttons, const QString &kindName)
{
    // Returns the weekday number of the checked button. With none checked, for example after
    // LoadWeekday got a number that no button has, it throws with the kind's name.
    for (int i = 0; i < 7; ++i) {
        if (buttons[i]->isChecked())
            return static_cast<std::uint8_t>(ControlWeekday[i]);
    }
    throw EQuarvoError(QStringLiteral("Ungültiger Wochentag in \"%1\"").arg(kindName));
}

void LoadWeekday(QButtonGroup *group, const std::array<QRadioButton *, 7> &buttons, int weekday)
{
    // An exclusive group would keep one button checked.
    group->setExclusive(false);
    for (int i = 0; i < 7; ++i)
        buttons[i]->setChecked(ControlWeekday[i] == weekday);
    group->setExclusive(true);
}

QHBoxLayout *TimeRow(QWidget *parent, const QString &caption, TSpinEdit *hour, TSpinEdit *minute)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(caption, parent);
    // The caption's mnemonic moves the focus to the hour field.
    label->setBuddy(hour);
    row->addWidget(label);
    row->addStretch();
    row->addWidget(hour);
    row->addWidget(new QLabel(QStringLiteral(":"), parent));
    row->addWidget(minute);
    return row;
}

QString PreviewText(TDateTime t)
{
    // Formatted with the German locale, e.g. "Donnerstag, 30. September 2000 00:00".
    return TGermanUi::Locale().toString(DateTime::ToQDateTime(t), QStringLiteral("dddd, d. MMMM yyyy hh:mm"));
}

} // namespace

TIntervalDlg::TIntervalDlg(TUserPrompts &prompts, const TClock &clock, QWidget *parent)
    : QDialog(parent)
    , FPrompts(prompts)
    , FClock(clock)
{
    setWindowTitle(QStringLiteral("Backup-Intervall"));
    setObjectName(QStringLiteral("IntervalDlg"));

    auto hourSpin = [this](int value) { return new TSpinEdit(0, 23, value, 2, this); };
    auto minuteSpin = [this](int value) { return new TSpinEdit(0, 59, value, 2, this); };
    const QStringList weekdays = {QStringLiteral("Montag"),     QStringLiteral("Dienstag"), QStringLiteral("Mittwoch"),
                                  QStringLiteral("Donnerstag"), QStringLiteral("Freitag"),  QStringLiteral("Samstag"),
                                  QStringLiteral("Sonntag")};

    // Top: the kind and the preview.
    RadioGroupIntervalType = new QGroupBox(QStringLiteral("Intervallart"), this);
    FTypeGroup = new QButtonGroup(this);
    auto *typeRow = new QHBoxLayout(RadioGroupIntervalType);
    const QStringList typeCaptions = {QStringLiteral("mehrmals t&ägl."), QStringLiteral("&Täglich"),
                                      QStringLiteral("&Wöchentlich"), QStringLiteral("&Monatlich")};
    // Button ids 0 to 3 are the kind indexes that ReadInterval and UpdatePreview switch on.
    for (int i = 0; i < 4; ++i) {
        IntervalTypeItems[i] = new QRadioButton(typeCaptions.at(i), RadioGroupIntervalType);
        FTypeGroup->addButton(IntervalTypeItems[i], i);
        typeRow->addWidget(IntervalTypeItems[i]);
    }
    // "Several times a day" is the kind shown until LoadInterval picks another.
    IntervalTypeItems[0]->setChecked(true);

    GroupBox1 = new QGroupBox(QStringLiteral("nächste Backups"), this);
    auto *previewColumn = new QVBoxLayout(GroupBox1);
    LabelNextBackup1 = new QLabel(QStringLiteral("nächtes Backup"), GroupBox1);
    LabelNextBackup2 = new QLabel(QStringLiteral("nächtes Backup"), GroupBox1);
    // Room for the longest date, so the dialog keeps its size while the preview changes.
    const int previewWidth =
        LabelNextBackup1->fontMetrics().horizontalAdvance(QStringLiteral("Donnerstag, 30. September 2000 00:00"));
    for (QLabel *label : {LabelNextBackup1, LabelNextBackup2}) {
        label->setMinimumWidth(previewWidth + 8);
        previewColumn->addWidget(label);
    }

    // Hourly.
    GroupBoxHourly = new QGroupBox(this);
    {
        auto *column = new QVBoxLayout(GroupBoxHourly);
        SpinEditHIntHour = hourSpin(4);
        SpinEditHIntMinute = minuteSpin(0);
        column->addLayout(TimeRow(GroupBoxHourly, QStringLiteral("&Intervall"), SpinEditHIntHour, SpinEditHIntMinute));
        for (int i = 0; i < 7; ++i) {
            CheckBoxH[i] = new QCheckBox(weekdays.at(i), GroupBoxHourly);
            column->addWidget(CheckBoxH[i]);
        }
        SpinEditHStartHour = hourSpin(9);
        SpinEditHStartMinute = minuteSpin(0);
        SpinEditHEndHour = hourSpin(17);
        SpinEditHEndMinute = minuteSpin(0);
        column->addLayout(
            TimeRow(GroupBoxHourly, QStringLiteral("Start&zeit"), SpinEditHStartHour, SpinEditHStartMinute));
        column->addLayout(TimeRow(GroupBoxHourly, QStringLiteral("&Endzeit"), SpinEditHEndHour, SpinEditHEndMinute));
        column->addStretch();
    }

    // Daily.
    GroupBoxDaily = new QGroupBox(this);
    {
        auto *column = new QVBoxLayout(GroupBoxDaily);
        for (int i = 0; i < 7; ++i) {
            CheckBoxD[i] = new QCheckBox(weekdays.at(i), GroupBoxDaily);
            column->addWidget(CheckBoxD[i]);
        }
        SpinEditDHour = hourSpin(12);
        SpinEditDMinute = minuteSpin(0);
        column->addLayout(TimeRow(GroupBoxDaily, QStringLiteral("&Zeit"), SpinEditDHour, SpinEditDMinute));
        column->addStretch();
    }

    // Weekly.
    GroupBoxWeekly = new QGroupBox(this);
    FWeeklyGroup = new QButtonGroup(this);
    {
        auto *column = new QVBoxLayout(GroupBoxWeekly);
        auto *count = new QHBoxLayout;
        SpinEditWeekly = new TSpinEdit(1, 9, 1, 1, this);
        count->addWidget(new QLabel(QStringLiteral("Alle"), GroupBoxWeekly));
        count->addWidget(SpinEditWeekly);
        count->addWidget(new QLabel(QStringLiteral("Wochen"), GroupBoxWeekly));
        count->addStretch();
        column->addLayout(count);
        for (int i = 0; i < 7; ++i) {
            RadioButtonW[i] = new QRadioButton(weekdays.at(i), GroupBoxWeekly);
            FWeeklyGroup->addButton(RadioButtonW[i], i);
            column->addWidget(RadioButtonW[i]);
        }
        SpinEditWHour = hourSpin(12);
        SpinEditWMinute = minuteSpin(0);
        column->addLayout(TimeRow(GroupBoxWeekly, QStringLiteral("&Zeit"), SpinEditWHour, SpinEditWMinute));
        column->addStretch();
    }

    // Monthly.
    GroupBoxMonthly = new QGroupBox(this);
    FMonthlyGroup = new QButtonGroup(this);
    {
        auto *grid = new QGridLayout(GroupBoxMonthly);
        auto *count = new QHBoxLayout;
        SpinEditMonthly = new TSpinEdit(1, 4, 1, 1, this);
        count->addWidget(new QLabel(QStringLiteral("Jeden"), GroupBoxMonthly));
        count->addWidget(SpinEditMonthly);
        count->addWidget(new QLabel(QStringLiteral("."), GroupBoxMonthly));
        count->addStretch();
        grid->addLayout(count, 0, 0);
        for (int i = 0; i < 7; ++i) {
            RadioButtonM[i] = new QRadioButton(weekdays.at(i), GroupBoxMonthly);
            FMonthlyGroup->addButton(RadioButtonM[i], i);
            grid->addWidget(RadioButtonM[i], i + 1, 0);
        }
        grid->addWidget(new QLabel(QStringLiteral("im"), GroupBoxMonthly), 0, 1);
        const QStringList months = {QStringLiteral("Januar"),  QStringLiteral("Februar"),  QStringLiteral("März"),
                                    QStringLiteral("April"),   QStringLiteral("Mai"),      QStringLiteral("Juni"),
                                    QStringLiteral("Juli"),    QStringLiteral("August"),   QStringLiteral("September"),
                                    QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Dezember")};
        for (int i = 0; i < 12; ++i) {
            CheckBoxM[i] = new QCheckBox(months.at(i), GroupBoxMonthly);
            // Months fill two columns of six beside the weekdays: January at row 1, column 1; July
            // at row 1, column 2; December at row 6, column 2.
            grid->addWidget(CheckBoxM[i], 1 + i % 6, 1 + i / 6);
        }
        SpinEditMHour = hourSpin(12);
        SpinEditMMinute = minuteSpin(0);
        // The time row sits below the seven weekday rows, and row 9 takes any spare height.
        grid->addLayout(TimeRow(GroupBoxMonthly, QStringLiteral("&Zeit"), SpinEditMHour, SpinEditMMinute), 8, 0);
        grid->setRowStretch(9, 1);
    }

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    Button1 = new QPushButton(QStringLiteral("&Hilfe"), this);

    auto *top = new QHBoxLayout;
    top->addWidget(RadioGroupIntervalType, 1);
    top->addWidget(GroupBox1);
    auto *groups = new QHBoxLayout;
    for (QGroupBox *group : {GroupBoxHourly, GroupBoxDaily, GroupBoxWeekly, GroupBoxMonthly})
        groups->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(Button1);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(groups);
    main->addLayout(buttons);
    // The dialog takes exactly the size of its layout and cannot be resized by the user.
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKBtn, &QPushButton::clicked, this, &TIntervalDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Help hands HelpTopic to the OnHelp hook; without a hook the button does nothing.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(HelpTopic);
    });

    // Switching kinds turns one button off and another on; reacting only to the checked one
    // computes the preview once.
    connect(FTypeGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            SomethingChanged();
    });
    // For the weekday groups both directions of a toggle recompute the preview.
    for (QButtonGroup *group : {FWeeklyGroup, FMonthlyGroup})
        connect(group, &QButtonGroup::idToggled, this, [this](int, bool) { SomethingChanged(); });
    for (const auto *boxes : {&CheckBoxH, &CheckBoxD}) {
        for (QCheckBox *box : *boxes)
            connect(box, &QCheckBox::toggled, this, &TIntervalDlg::SomethingChanged);
    }
    for (QCheckBox *box : CheckBoxM)
        connect(box, &QCheckBox::toggled, this, &TIntervalDlg::SomethingChanged);
    // Every TSpinEdit child of the dialog is connected at once; textChanged also reports typed
    // digits, not only arrow steps.
    for (TSpinEdit *spin : findChildren<TSpinEdit *>())
        connect(spin, &QSpinBox::textChanged, this, &TIntervalDlg::SomethingChanged);

    // Names of the form, for tests and accessibility tools.
    const QStringList dayNames = {QStringLiteral("Monday"),   QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                                  QStringLiteral("Thursday"), QStringLiteral("Friday"),  QStringLiteral("Saturday"),
                                  QStringLiteral("Sunday")};
    for (int i = 0; i < 7; ++i) {
        CheckBoxH[i]->setObjectName(QStringLiteral("CheckBoxH") + dayNames.at(i));
        CheckBoxD[i]->setObjectName(QStringLiteral("CheckBoxD") + dayNames.at(i));
        RadioButtonW[i]->setObjectName(QStringLiteral("RadioButtonW") + dayNames.at(i));
        RadioButtonM[i]->setObjectName(QStringLiteral("RadioButtonM") + dayNames.at(i));
    }

    // Enables the hourly group for the default kind; the preview itself waits until the dialog is
    // the active window.
    UpdatePreview();
}

TIntervalDlg::~TIntervalDlg() = default;

int TIntervalDlg::ItemIndex() const
{
    // -1 when no kind button is checked, which makes ReadInterval throw.
    return FTypeGroup->checkedId();
}

void TIntervalDlg::SetItemIndex(int index)
{
    // Indexes outside 0 to 3 leave the selection as it is.
    if (index >= 0 && index < 4)
        IntervalTypeItems[index]->setChecked(true);
}

// Writes only the chosen kind's fields and IntervalType, so the other kinds' fields keep what the
// caller passed in. Callers therefore start from DefaultInterval or the set's stored interval. It
// throws EQuarvoError for a bad time, a missing weekday or no kind.
void TIntervalDlg::ReadInterval(TInterval &interval) const
{
    switch (ItemIndex()) {
    case 0:
        interval.Time = EncodeHourMinute(SpinEditHStartHour, SpinEditHStartMinute);
        interval.EndTime = EncodeHourMinute(SpinEditHEndHour, SpinEditHEndMinute);
        interval.Step = EncodeHourMinute(SpinEditHIntHour, SpinEditHIntMinute);
        interval.HourlyDays = ReadDays(CheckBoxH);
        interval.IntervalType = itHourly;
        break;
    case 1:
        interval.Time = EncodeHourMinute(SpinEditDHour, SpinEditDMinute);
        interval.DailyDays = ReadDays(CheckBoxD);
        interval.IntervalType = itDaily;
        break;
    case 2:
        interval.Time = EncodeHourMinute(SpinEditWHour, SpinEditWMinute);
        interval.WeekCount = SpinEditWeekly->Value();
        interval.WeeklyDay = ReadWeekday(RadioButtonW, QStringLiteral("Wöchentlich"));
        interval.IntervalType = itWeekly;
        break;
    case 3: {
        interval.Time = EncodeHourMinute(SpinEditMHour, SpinEditMMinute);
        interval.MonthlyOrdinal = SpinEditMonthly->Value();
        interval.MonthlyDay = ReadWeekday(RadioButtonM, QStringLiteral("Monatlich"));
        // Month bits run from January as bit 0 to December as bit 11, so January plus December
        // give 2049.
        std::uint16_t months = 0;
        for (int i = 0; i < 12; ++i) {
            if (CheckBoxM[i]->isChecked())
                months |= static_cast<std::uint16_t>(1u << i);
        }
        interval.Months = months;
        interval.IntervalType = itMonthly;
        break;
    }
    default:
        throw EQuarvoError(TypeError);
    }
}

void TIntervalDlg::LoadInterval(const TInterval &interval)
{
    switch (interval.IntervalType) {
    case itHourly:
        SetItemIndex(0);
        // Clock times are reduced to their time of day with TimeOf; the step below is split as it
        // stands.
        SetHourMinute(DateTime::TimeOf(interval.Time), SpinEditHStartHour, SpinEditHStartMinute);
        SetHourMinute(DateTime::TimeOf(interval.EndTime), SpinEditHEndHour, SpinEditHEndMinute);
        SetHourMinute(interval.Step, SpinEditHIntHour, SpinEditHIntMinute);
        LoadDays(CheckBoxH, interval.HourlyDays);
        break;
    case itDaily:
        SetItemIndex(1);
        SetHourMinute(DateTime::TimeOf(interval.Time), SpinEditDHour, SpinEditDMinute);
        LoadDays(CheckBoxD, interval.DailyDays);
        break;
    case itWeekly:
        SetItemIndex(2);
        SetHourMinute(DateTime::TimeOf(interval.Time), SpinEditWHour, SpinEditWMinute);
        SpinEditWeekly->setValue(interval.WeekCount);
        LoadWeekday(FWeeklyGroup, RadioButtonW, interval.WeeklyDay);
        break;
    case itMonthly:
        SetItemIndex(3);
        SetHourMinute(DateTime::TimeOf(interval.Time), SpinEditMHour, SpinEditMMinute);
        SpinEditMonthly->setValue(interval.MonthlyOrdinal);
        LoadWeekday(FMonthlyGroup, RadioButtonM, interval.MonthlyDay);
        for (int i = 0; i < 12; ++i)
            CheckBoxM[i]->setChecked(interval.Months & (1u << i));
        break;
    default:
        // Unknown kinds throw; ExecuteForSet avoids this by loading NewIntervalTemplate instead.
        throw EQuarvoError(TypeError);
    }
}

void TIntervalDlg::UpdatePreview()
{
    const std::array<QGroupBox *, 4> groups = {GroupBoxHourly, GroupBoxDaily, GroupBoxWeekly, GroupBoxMonthly};
    for (int i = 0; i < 4; ++i)
        groups[i]->setEnabled(i == ItemIndex());

    // No preview is computed while the dialog is not the active window; changeEvent recomputes it
    // on activation.
    if (!isActiveWindow())
        return;
    try {
        TInterval interval = DefaultInterval();
        ReadInterval(interval);
        ValidateInterval(interval);
        const TDateTime first = NextIntervalTime(interval, FClock.Now());
        // The second time is searched from a point just past the first.
        const TDateTime second = NextIntervalTime(interval, first + 2e-5);
        LabelNextBackup1->setText(PreviewText(first));
        LabelNextBackup2->setText(PreviewText(second));
    } catch (const std::exception &) {
        LabelNextBackup1->setText(QStringLiteral("kein Datum berechenbar"));
        LabelNextBackup2->clear();
    }
}

void TIntervalDlg::SomethingChanged()
{
    UpdatePreview();
}

void TIntervalDlg::FormActivate()
{
    UpdatePreview();
}

void TIntervalDlg::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// A validation error is shown to the user and keeps the dialog open; only a valid interval
// accepts.
void TIntervalDlg::OKBtnClick()
{
    try {
        TInterval interval = DefaultInterval();
        ReadInterval(interval);
        ValidateInterval(interval);
    } catch (const EQuarvoError &error) {
        FPrompts.Error(error.Message());
        return;
    }
    accept();
}

// Opens the dialog on a set's stored interval and writes the edited interval back on OK; it
// returns true only in that case.
bool TIntervalDlg::ExecuteForSet(QWidget *parent, TCustomBackupFile &record, TUserPrompts &prompts, const TClock &clock,
                                 const TSetIntervalHooks &hooks)
{
    TIntervalDlg dialog(prompts, clock, parent);
    // The backup timer stays off while the dialog is open.
    if (hooks.SetTimerEnabled)
        hooks.SetTimerEnabled(false);
    struct TRestore
    {
        const TSetIntervalHooks &Hooks;
        // Runs on every way out, including cancel and exceptions: it turns the timer back on only
        // when AutoBackup returns true, then refreshes the controls.
        ~TRestore()
        {
            if (Hooks.SetTimerEnabled)
                Hooks.SetTimerEnabled(Hooks.AutoBackup && Hooks.AutoBackup());
            if (Hooks.UpdateControls)
                Hooks.UpdateControls();
        }
    } restore{hooks};

    TInterval interval = record.Interval();
    // A kind this program does not know (a hand-edited file) would make the set's schedule impossible to
    // repair here; it opens like a set without a schedule.
    const bool known = interval.IntervalType <= itHourly;
    dialog.LoadInterval(known ? interval : NewIntervalTemplate());
    // hooks.Exec, when set, runs the dialog in place of exec().
    const int result = hooks.Exec ? hooks.Exec(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    // Reads into the set's own interval, so the other kinds' fields keep their stored values.
    dialog.ReadInterval(interval);
    record.SetInterval(interval);
    return true;
}
