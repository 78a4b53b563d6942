#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TClock;

// The writer of a set's log file, and the two panes of lines (header and detail) of the current run that the log
// viewer shows. The file is Windows-1252 text with CR LF; every line starts with "H" (header) or "B" (detail).
// No file stays open between calls.
class TBackupLog
{
public:
    // The clock is borrowed; without one the system clock is used.
    explicit TBackupLog(const TClock *clock = nullptr);

    // Starts a new log file: the characters > < / \ | : of the file name become "_", an existing file becomes the
    // ".bak" generation (replacing the older one), and the file is created empty. Throws EQuarvoError on failure,
    // and the writer then has no current file.
    void StartLog(const QString &path);
    // Empties both panes and DetailList; the file is not touched.
    void ClearLog();

    // Lines of a level above DetailLevel are dropped. A text with CR LF becomes several lines.
    // Throws EQuarvoError when the file cannot be opened for appending.
    void AddHeaderLine(int level, const QString &text, bool toFile = true);
    void AddDetailLine(int level, const QString &text, bool toFile = true);

    int DetailLevel() const { return FDetailLevel; }
    void SetDetailLevel(int level) { FDetailLevel = level; }

    // The current log file ("" before the first StartLog or after a failed one) and its folder, where the
    // viewer's open dialog starts.
    QString LogFileName() const { return FLogFileName; }
    QString LogFolder() const { return FLogFolder; }

    // The panes of the current run, and the detail lines for saving and printing.
    const QStringList &HeaderLines() const { return FHeaderLines; }
    const QStringList &DetailLines() const { return FDetailLines; }
    const QStringList &DetailList() const { return FDetailList; }

    // Raised after every change of the panes, so a viewer can follow the run.
    std::function<void()> OnChange;

    // The current local time as "dd.mm.yyyy hh:nn:ss " (with its trailing blank), for lines that start with it.
    QString Timestamp() const;

    // "Backup_" + set name + ".log" in the folder (with or without a trailing "/"), name characters replaced.
    static QString LogFileFor(const QString &folder, const QString &setName);
    // Reads a log file: "H" lines go to header, all others (first character dropped) to detail.
    // Throws EQuarvoError when the file cannot be read.
    static void ReadLog(const QString &path, QStringList &header, QStringList &detail);

private:
    void AddLines(QStringList &pane, QStringList *detailList, char marker, int level, const QString &text, bool toFile);

    const TClock *FClock;
    int FDetailLevel = 2;
    QString FLogFileName;
    QString FLogFolder;
    QStringList FHeaderLines;
    QStringList FDetailLines;
    QStringList FDetailList;
};
