/*
 * Formats the German summary of a restore and appends it to the set's existing log. Each line is
 * prefixed with the timestamp, then marked as a header line and encoded before writing.
 */
#include "engine/restore/TRestoreLogNote.h"

#include "engine/restore/TRestorer.h"
#include "platform/Windows1252.h"

#include <QFile>
#include <QStringList>

QString TRestoreLogNote::Summary(const TRestoreResult &result)
{
    return QStringLiteral("Wiederherstellung beendet: %1 wiederhergestellt, %2 übersprungen, %3 fehlgeschlagen")
        .arg(result.Restored)
        .arg(result.Skipped)
        .arg(result.Failed);
}

QStringList TRestoreLogNote::Lines(const QString &timestamp, const QString &archive, const QString &target,
                                   const TRestoreResult &result)
{
    // The first line names archive and target separated by a space; the counts line follows, then
    // one line per problem.
    QStringList lines{timestamp + QStringLiteral("Wiederherstellen aus %1 %2").arg(archive, target),
                      timestamp + Summary(result)};
    for (const QString &problem : result.Problems)
        lines.append(timestamp + problem);
    return lines;
}

bool TRestoreLogNote::Append(const QString &logFile, const QStringList &lines)
{
    QFile file(logFile);
    // Append mode keeps every line already in the log.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += "H" + Windows1252::Encode(line) + "\r\n";
    // A short write counts as failure, so a partly written note returns false.
    return file.write(bytes) == bytes.size();
}
