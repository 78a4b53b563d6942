/*
 * Keeps a backup set's log file and the header and detail panes of the current run. StartLog must
 * come first: until it succeeds the log file name is empty, and added lines reach only the panes.
 * Each added line opens the file, appends one CR LF line and closes it again, so no handle
 * outlives a call. ReadLog reads such a file back by its first-character markers, and OnChange
 * fires after every change to the panes.
 */
#include "engine/TBackupLog.h"

#include "platform/EQuarvoError.h"
#include "platform/TClock.h"
#include "platform/TSharedFolder.h"
#include "platform/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

QString SafeFileName(QString name)
{
    // Only the characters listed here are replaced, so "Backup_a:b" becomes "Backup_a_b".
    for (const QChar c : {u'>', u'<', u'/', u'\\', u'|', u':'})
        name.replace(c, u'_');
    return name;
}

QString BakName(const QString &logFile)
{
    // The check ignores case: "x.LOG" becomes "x.bak", while "x.txt" becomes "x.txt.bak".
    if (logFile.endsWith(QStringLiteral(".log"), Qt::CaseInsensitive))
        return logFile.left(logFile.size() - 4) + QStringLiteral(".bak");
    return logFile + QStringLiteral(".bak");
}

} // namespace

TBackupLog::TBackupLog(const TClock *clock)
    : FClock(clock)
{}

QString TBackupLog::Timestamp() const
{
    // Without a borrowed clock, a system clock is made for this one call.
    const TDateTime now = FClock ? FClock->Now() : TSystemClock().Now();
    return DateTime::FormatTimestamp(now) + u' ';
}

QString TBackupLog::LogFileFor(const QString &folder, const QString &setName)
{
    QString prefix = folder;
    // An empty folder gives a bare, relative file name.
    if (!prefix.isEmpty() && !prefix.endsWith(u'/'))
        prefix += u'/';
    return prefix + SafeFileName(QStringLiteral("Backup_") + setName + QStringLiteral(".log"));
}

void TBackupLog::StartLog(const QString &path)
{
    // Without a slash, lastIndexOf gives -1, so the folder is empty and the whole path is the file
    // name. Only the part after the last slash is sanitized.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = path.left(slash + 1);
    const QString file = folder + SafeFileName(path.mid(slash + 1));
    FLogFolder = folder;
    // The name is cleared first so that a throw below leaves the writer with no current file.
    FLogFileName.clear();

    // A new log is readable by its owner only, unless the one it replaces was given other rights; in the folder of
    // the all-users settings, shared by a group, the group's members read it too.
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (TSharedFolder::NewFileMode(folder) & S_IRGRP)
        permissions |= QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    if (QFileInfo::exists(file)) {
        // An existing log's rights replace the computed ones, so the new generation keeps them.
        permissions = QFile::permissions(file);
        const QString bak = BakName(file);
        // The old backup generation is removed first because QFile::rename fails when the target
        // exists.
        QFile::remove(bak);
        if (!QFile::rename(file, bak))
            throw EQuarvoError(QStringLiteral("Die Protokolldatei \"%1\" kann nicht in \"%2\" umbenannt werden.")
                                   .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(bak)));
    }
    QFile log(file);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate, permissions))
        throw EQuarvoError(QStringLiteral("Die Protokolldatei \"%1\" kann nicht angelegt werden: %2")
                               .arg(QDir::toNativeSeparators(file), log.errorString()));
    // Exactly these rights: the umask would take the group's write right, and the next member's run could not
    // replace the log.
    log.setPermissions(permissions);
    FLogFileName = file;
}

void TBackupLog::ClearLog()
{
    FHeaderLines.clear();
    FDetailLines.clear();
    FDetailList.clear();
    if (OnChange)
        OnChange();
}

void TBackupLog::AddHeaderLine(int level, const QString &text, bool toFile)
{
    AddLines(FHeaderLines, nullptr, 'H', level, text, toFile);
}

void TBackupLog::AddDetailLine(int level, const QString &text, bool toFile)
{
    AddLines(FDetailLines, &FDetailList, 'B', level, text, toFile);
}

void TBackupLog::AddLines(QStringList &pane, QStringList *detailList, char marker, int level, const QString &text,
                          bool toFile)
{
    // The default level is 2, so level-3 lines are dropped until SetDetailLevel raises the limit.
    if (level > FDetailLevel)
        return;
    const QStringList parts = text.split(QStringLiteral("\r\n"));
    for (const QString &part : parts) {
        // When nothing goes to the file, the line counts as written and reaches the panes.
        bool written = true;
        if (toFile && !FLogFileName.isEmpty()) {
            QFile log(FLogFileName);
            if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
                throw EQuarvoError(QStringLiteral("Die Protokolldatei \"%1\" kann nicht geöffnet werden: %2")
                                       .arg(QDir::toNativeSeparators(FLogFileName), log.errorString()));
            // For example, marker 'B' and "Teste a.txt" give the bytes "BTeste a.txt\r\n".
            const QByteArray line = marker + Windows1252::Encode(part) + "\r\n";
            written = log.write(line) == line.size() && log.flush();
            // On a failed write, the error replaces the pane's last line (or becomes its first),
            // and the part is added to neither the pane nor the detail list.
            if (!written) {
                const QString error = QStringLiteral("Fehler beim Schreiben der Protokolldatei \"%1\": %2")
                                          .arg(QDir::toNativeSeparators(FLogFileName), log.errorString());
                if (pane.isEmpty())
                    pane.append(error);
                else
                    pane.last() = error;
            }
        }
        if (written) {
            pane.append(part);
            if (detailList)
                detailList->append(part);
        }
    }
    if (OnChange)
        OnChange();
}

void TBackupLog::ReadLog(const QString &path, QStringList &header, QStringList &detail)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EQuarvoError(QStringLiteral("Die Protokolldatei \"%1\" kann nicht gelesen werden: %2")
                               .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    // A final LF leaves an empty last piece, which is dropped so it does not become an empty
    // detail line.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // An empty line slices from 0 and goes to detail as an empty string. Every other line
        // loses its first character, whatever it is.
        if (line.startsWith('H'))
            header.append(Windows1252::Decode(QByteArrayView(line).sliced(line.isEmpty() ? 0 : 1)));
        else
            detail.append(Windows1252::Decode(QByteArrayView(line).sliced(line.isEmpty() ? 0 : 1)));
    }
}
