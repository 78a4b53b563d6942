/*
 * Builds the two status bar panels and fills them: the first with the automatic or manual mark,
 * the second with the next backup's time, a note on the sets' health, or both joined by a dash.
 * The next time comes from NextBackupTime for the record's current set and is written out with the
 * program's own weekday and month names.
 */
#include "ui/main/TMainStatusBar.h"

#include "platform/EQuarvoError.h"
#include "platform/TDateTime.h"
#include "schedule/IntervalModel.h"
#include "schedule/NextBackupTime.h"
#include "settings/TCustomBackupFile.h"

#include <QLabel>
#include <QStatusBar>

namespace {

QString LongDateTime(TDateTime value)
{
    const QDateTime when = DateTime::ToQDateTime(value);
    const QDate date = when.date();
    // The result reads "weekday, day. month year HH:mm". dayOfWeek runs from 1 (Monday) to 7
    // (Sunday), so % 7 turns Sunday into 0 and WeekdayNames must start with Sunday; months 1 to 12
    // become indexes 0 to 11.
    return WeekdayNames().at(date.dayOfWeek() % 7) + QStringLiteral(", ") + QString::number(date.day()) +
           QStringLiteral(". ") + MonthNames().at(date.month() - 1) + QLatin1Char(' ') + QString::number(date.year()) +
           QLatin1Char(' ') + when.toString(QStringLiteral("HH:mm"));
}

} // namespace

TMainStatusBar::TMainStatusBar(QStatusBar &bar)
{
    FPanel0 = new QLabel(&bar);
    FPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    FPanel0->setMinimumWidth(40);
    FPanel0->setAlignment(Qt::AlignCenter);
    FPanel1 = new QLabel(&bar);
    FPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    FPanel1->setTextFormat(Qt::PlainText); // shows file names, which may look like markup
    FPanel1->setMinimumWidth(120);
    bar.addWidget(FPanel0);
    // A stretch of 1 gives the second panel all the width the first one leaves.
    bar.addWidget(FPanel1, 1);
    bar.setSizeGripEnabled(true);
}

void TMainStatusBar::ShowAutoBackup(bool on)
{
    FPanel0->setText(on ? QStringLiteral("AUTO") : QStringLiteral("MANU"));
}

void TMainStatusBar::ShowNextBackup(const TCustomBackupFile &r, bool canAutoBackup, const TClock &clock,
                                    const QString &health)
{
    QString next;
    if (canAutoBackup) {
        try {
            next = QStringLiteral("nächstes Backup: ") + LongDateTime(::NextBackupTime(r, r.CurrentSet(), clock));
        } catch (const EQuarvoError &) {
            // When the time cannot be worked out, the next-backup part is dropped, but a health
            // note is still shown on its own.
            next.clear();
        }
    }
    if (!health.isEmpty())
        next = next.isEmpty() ? health : next + QStringLiteral(" \u2013 ") + health;
    FPanel1->setText(next);
}

QString TMainStatusBar::Panel(int index) const
{
    return index == 0 ? FPanel0->text() : FPanel1->text();
}
