#pragma once

#include "platform/TDateTime.h"

#include "settings/TInterval.h"

#include <QString>
#include <optional>

class TClock;
class TCustomBackupFile;

// The next scheduled time of a set: the first occurrence after its last backup (plus 2·10⁻⁵ day), or, when
// there is no usable last backup, the first occurrence at most 10 seconds back from now. Throws EQuarvoError
// with the interval's message when no time can be found.
TDateTime NextBackupTime(const TCustomBackupFile &file, const QString &setName, TDateTime now);
// The same rule on values already read: the interval and the last backup, if the set has a readable one.
TDateTime NextBackupTime(const TInterval &interval, std::optional<TDateTime> lastBackup, TDateTime now);
TDateTime NextBackupTime(const TCustomBackupFile &file, const QString &setName, const TClock &clock);

// The readiness check before a set may start on its own: sources and destination given, a valid schedule.
// It looks at the named set, not at whichever set happens to be current.
bool CanAutoBackup(const TCustomBackupFile &file, const QString &setName);
