#pragma once

#include "platform/TDateTime.h"
#include "settings/TRunResult.h"

#include <QString>
#include <QStringList>

class TCustomBackupFile;

// The report of one backup run: its result, one line that says why (the error, the cancel or the first warning),
// the archive it wrote and when it ended. The run fills it while it works; at its end the set keeps it
// (LASTRUN, LASTRESULT, LASTRESULTTEXT, LASTARCHIVE) and whoever acts after a run reads it from here.
class TRunReport
{
public:
    static constexpr int MaxTextLength = 200;

    // A new run: nothing noted yet.
    void Begin();
    // The first warning is the one that is kept; later ones are in the log.
    void NoteWarning(const QString &text);
    void NoteArchive(const QString &archive) { FArchive = archive; }
    // The run has ended with this result; Error is the failed run's message. The text becomes the error, the cancel
    // or the first warning. Secrets (the set's passwords) never reach it.
    void End(TDateTime ended, TRunResult result, const QString &error, const QStringList &secrets);

    TRunResult Result() const { return FResult; }
    QString Text() const { return FText; }
    QString Archive() const { return FArchive; }
    TDateTime Ended() const { return FEnded; }

    // Writes the outcome into the set's keys.
    void Store(TCustomBackupFile &file, const QString &setName) const;

    // Text as one line the settings file can hold: secrets replaced by "***", line breaks and control characters
    // as blanks, characters outside Windows-1252 as "?", at most MaxTextLength characters.
    static QString OneLine(const QString &text, const QStringList &secrets);

private:
    TRunResult FResult = TRunResult::Success;
    QString FFirstWarning;
    QString FText;
    QString FArchive;
    TDateTime FEnded = 0;
};
