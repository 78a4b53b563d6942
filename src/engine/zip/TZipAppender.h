#pragma once

#include "engine/zip/TZipDirectory.h"
#include "engine/zip/TZipFileSpecs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class TZipSourceObserver;
class TZipWorkerPool;
struct TZipPackedFile;

// Writes an updated archive without rewriting what stays: the old archive's entries are copied as one block (in the
// kernel), the new and newer files' entries follow, then a directory that lists the kept entries and the new ones.
// A replaced entry's old bytes stay behind as unused space until the archive is next written whole. The entries
// come compressed (and, with a password, mostly encrypted) from the worker pool.
class TZipAppender
{
public:
    struct TItem
    {
        TZipSourceFile File;
        int Replaces = -1; // the record it takes the place of, or -1 for a new entry
        int Job = -1;      // the pool's number for the file
    };

    TZipAppender(TZipWorkerPool &pool, TZipSourceObserver &observer, QByteArray password);

    // Writes work from base (whose directory was read) and the items. False on an error (Error()) or a cancel.
    bool Write(const QString &base, const TZipDirectory &directory, const QString &work,
               const std::vector<TItem> &items);
    QString Error() const { return FError; }
    bool Cancelled() const { return FCancelled; }
    // Entry names whose newer file could not be read: the archive keeps the older copy.
    const QStringList &KeptOlder() const { return FKeptOlder; }

    // Whether an update of base by files can be appended: the archive stays clear of ZIP64 limits, and space left
    // unused by earlier updates is below a fifth of the archive (else it is written whole, which compacts it).
    static bool Suits(const TZipDirectory &directory, const QList<TZipSourceFile> &files);

private:
    bool CopyKept(int from, int to, qint64 length);
    bool WriteAll(int fd, const char *data, qint64 length);
    bool WriteEntry(int fd, const TItem &item, const TZipPackedFile &packed, QByteArray &record);

    TZipWorkerPool &FPool;
    TZipSourceObserver &FObserver;
    QByteArray FPassword;
    qint64 FOffset = 0;
    QString FError;
    bool FCancelled = false;
    QStringList FKeptOlder;
};
