/*
 * Describes backup sets for tests and writes them into a settings file. A TTestSet defaults to a
 * set without a schedule that is otherwise ready: sources and a destination present, no last
 * backup, no query, run in the background.
 */
#pragma once

#include "settings/TCustomBackupFile.h"
#include "settings/TInterval.h"

#include <QStringList>
#include <optional>
#include <vector>

// A backup set as a test writes it into the settings file.
struct TTestSet
{
    QString Name;
    TInterval Interval = DefaultInterval();
    std::optional<TDateTime> LastBackup = std::nullopt;
    bool HasSources = true;
    bool HasDest = true;
    bool Query = false;
    bool Background = true;
};

inline TInterval DailyAt(int hour, int minute)
{
    TInterval interval;
    interval.IntervalType = itDaily;
    // All seven weekday bits, so the set is due every day.
    interval.DailyDays = 0x7F;
    interval.Time = DateTime::EncodeTime(hour, minute);
    return interval;
}

// Writes the sets in this order; the first becomes current.
inline void WriteSets(TCustomBackupFile &file, const std::vector<TTestSet> &sets)
{
    // Each setter below writes to the set just selected by name.
    for (const TTestSet &set : sets) {
        file.SelectSet(set.Name);
        file.SetInterval(set.Interval);
        if (set.HasSources)
            file.SetSourceList({QStringLiteral("/home/anna/Dokumente/")});
        if (set.HasDest)
            file.SetDestDir(QStringLiteral("/media/sicherung"));
        // An unset last backup is not written, so the set in a fresh file has none.
        if (set.LastBackup)
            file.SetLastBackup(*set.LastBackup);
        file.SetBackupQuery(set.Query);
        file.SetBackgroundBackup(set.Background);
    }
    if (!sets.empty())
        file.SelectSet(sets.front().Name);
}
