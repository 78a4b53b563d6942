#pragma once

#include "platform/TDateTime.h"
#include "settings/TInterval.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// The pure operations on a schedule record. None of them reads a clock, a file or a window:
// every time they need is passed in.

// "Sonntag" … "Samstag", index 0 = Sunday.
const QStringList &WeekdayNames();
// "Januar" … "Dezember", index 0 = January.
const QStringList &MonthNames();

// The members of a weekday set (bit 0 = Sunday) or month set (bit 0 = January), in index order, joined by ", ".
QString WeekdaysText(std::uint8_t days);
QString MonthsText(std::uint16_t months);

// One German line, e.g. "Mittwoch um 12:00 Uhr". Throws EQuarvoError "Ungültiger Intervalltyp" for itNone and
// unknown kinds.
QString DescribeInterval(const TInterval &interval);

// Throws EQuarvoError with the first problem found.
void ValidateInterval(const TInterval &interval);
bool IsIntervalValid(const TInterval &interval);

// Whether T is an occurrence; meaningful only for records that pass ValidateInterval.
bool IntervalMatches(const TInterval &interval, TDateTime t);

// The first occurrence at or after Ref and less than 1000 days after it. Throws EQuarvoError when the record is
// invalid or has no such occurrence ("Der nächste Zeitpunkt liegt nicht innerhalb der nächsten 1000 Tage").
TDateTime NextIntervalTime(const TInterval &interval, TDateTime ref);

// Times of day are compared at whole seconds after rounding to the millisecond, as "hh:nn:ss" texts compare.
QString TimeText(TDateTime value);
int SecondOfDay(TDateTime value);
int MinuteOfDay(TDateTime value);
