#pragma once

#include "engine/restore/TRestoreQuestions.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class TArchiveContents;

struct TRestoreRequest
{
    QString ArchivePath;  // a readable local file
    QString ArchiveName;  // the archive's name in messages
    QStringList Patterns; // shell patterns on original paths (a folder takes its tree); empty: everything
    QString TargetFolder; // empty: the original places
    QString Password;     // the set's
};

struct TRestoreResult
{
    int Restored = 0;
    int Skipped = 0;
    int Failed = 0;
    bool Cancelled = false;
    QStringList Problems; // one German line per file not restored, naming it
};

// Brings entries of one archive back. Each file is written to a temporary name in its target folder, checked
// against its stored checksum, given its stored time and permission bits (never set-uid or set-gid), and only then
// renamed into place; whatever fails leaves nothing behind. Existing files are overwritten only when the questions
// say so. The entries are deciphered and inflated by several threads, with the reader of the test after writing.
class TRestorer
{
public:
    // An entry's file is started (called in archive order, on the caller's thread).
    std::function<void(const QString &path)> OnFile = [](const QString &) {};
    // Bytes restored of all; false cancels (files not finished are dropped).
    std::function<bool(qint64 done, qint64 total)> OnProgress = [](qint64, qint64) { return true; };
    // Called about every 50 ms while the threads work.
    std::function<void()> ProcessMessages = [] {};
    int Threads = 0; // 0: one per core

    // Throws EQuarvoError (German) when the archive cannot be read or no password opens it; nothing is written then.
    TRestoreResult Run(const TArchiveContents &contents, const TRestoreRequest &request, TRestoreQuestions &questions);
};
