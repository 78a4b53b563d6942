#include "schedule/NextBackupTime.h"

#include "platform/EQuarvoError.h"
#include "platform/TClock.h"
#include "schedule/IntervalModel.h"
#include "settings/TCustomBackupFile.h"

namespace {

// The stored last backup has whole seconds; the margin keeps the occurrence it served from being found again.
constexpr double MarginAfterLastBackup = 2e-5;
constexpr double LookBack = 10.0 / DateTime::SecondsPerDay;

} // namespace

TDateTime NextBackupTime(const TInterval &interval, std::optional<TDateTime> lastBackup, TDateTime now)
{
    if (lastBackup) {
        try {
            const TDateTime reference = *lastBackup + MarginAfterLastBackup;
            if (reference < now)
                return NextIntervalTime(interval, reference);
        } catch (const EQuarvoError &) {
            // Nothing after it: look from now on.
        }
    }
    return NextIntervalTime(interval, now - LookBack);
}

TDateTime NextBackupTime(const TCustomBackupFile &file, const QString &setName, TDateTime now)
{
    std::optional<TDateTime> lastBackup;
    try {
        lastBackup = file.LastBackupOf(setName);
    } catch (const EQuarvoError &) {
        // Never backed up, or an unreadable date.
    }
    return NextBackupTime(file.IntervalOf(setName), lastBackup, now);
}

TDateTime NextBackupTime(const TCustomBackupFile &file, const QString &setName, const TClock &clock)
{
    return NextBackupTime(file, setName, clock.Now());
}

bool CanAutoBackup(const TCustomBackupFile &file, const QString &setName)
{
    const TInterval interval = file.IntervalOf(setName);
    return !file.SourceListOf(setName).isEmpty() && !file.DestDirOf(setName).isEmpty() &&
           interval.IntervalType != itNone && IsIntervalValid(interval);
}
