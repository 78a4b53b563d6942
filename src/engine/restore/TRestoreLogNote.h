#pragma once

#include <QString>

struct TRestoreResult;

// A restore's summary at the end of the set's log file (header lines, like a run's), without starting a new log:
// the log keeps the last backup's lines and says afterwards what was brought back from where.
class TRestoreLogNote
{
public:
    // The lines written: the time, the archive and target, the counts, then each problem.
    static QStringList Lines(const QString &timestamp, const QString &archive, const QString &target,
                             const TRestoreResult &result);
    // Appends them to logFile (Windows-1252, CR LF). Returns false when the file cannot be written.
    static bool Append(const QString &logFile, const QStringList &lines);
    // "Wiederherstellung beendet: 3 wiederhergestellt, 1 übersprungen, 0 fehlgeschlagen"
    static QString Summary(const TRestoreResult &result);
};
