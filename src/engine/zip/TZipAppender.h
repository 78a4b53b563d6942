#pragma once

#include "engine/zip/TZipDirectory.h"
#include "engine/zip/TZipEncryption.h"
#include "engine/zip/TZipFileSpecs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

class TZipAesKeyStore;
class TZipSourceObserver;
class TZipWorkerPool;
struct TZipPackedFile;

// Writes a new archive, or an updated one without rewriting what stays: the old archive's entries are copied as one
// block (in the kernel), the new and newer files' entries follow, then a directory that lists the kept entries and the
// new ones. Where the block holds replaced entries (or bytes no entry lists), the entries behind the first of them are
// copied again one by one, so no stale bytes stay between the entries. The entries come compressed (and, with a
// password, mostly encrypted) from the worker pool.
class TZipAppender
{
public:
    // The file itself is the pool's: one copy of each name, whatever the number of files.
    struct TItem
    {
        int Replaces = -1; // the record it takes the place of, or -1 for a new entry
        int Job = -1;      // the pool's number for the file
    };

    explicit TZipAppender(TZipSourceObserver &observer);
    ~TZipAppender();
    TZipAppender(const TZipAppender &) = delete;
    TZipAppender &operator=(const TZipAppender &) = delete;

    // Starts copying base's entries into work on a thread of its own, so that the copy runs while the files are
    // looked up. directory (base's) must live until Write or Abandon.
    bool Begin(const QString &base, const TZipDirectory &directory, const QString &work);
    // Starts a new archive in work instead: nothing to copy.
    bool BeginNew(const QString &work);
    // Stops the copy: the update is written another way.
    void Abandon();
    // Adds the items' entries (from the pool) and the directory. False on an error (Error()) or a cancel.
    bool Write(TZipWorkerPool &pool, const QByteArray &password, const std::vector<TItem> &items);
    QString Error() const { return FError; }
    bool Cancelled() const { return FCancelled; }
    // Entry names whose newer file could not be read: the archive keeps the older copy.
    const QStringList &KeptOlder() const { return FKeptOlder; }

    // Whether space left unused by earlier updates is below a fifth of the archive (else it is written whole, which
    // compacts it).
    static bool HasRoom(const TZipDirectory &directory);
    // Whether every offset and size stays below 4 GB with plannedCount more entries of plannedSize bytes in all.
    static bool Fits(const TZipDirectory &directory, qint64 plannedSize, std::size_t plannedCount);

private:
    void CopyKept();
    bool CopyRange(qint64 from, qint64 length, QString &error);
    bool Compact(const std::vector<bool> &dropped);
    bool MoveEntry(std::size_t index);
    bool WaitForCopy();
    // Appends to the archive through a buffer; Flush() before anything else touches the file.
    bool WriteAll(const char *data, qint64 length);
    bool Flush();
    bool WriteOut(const char *data, qint64 length);
    bool WriteEntry(const QByteArray &password, TZipEncryption encryption, TZipAesKeyStore *aesKeys,
                    const TZipPackedFile &packed, QByteArray &record);

    TZipSourceObserver &FObserver;
    const TZipDirectory *FDirectory = nullptr;
    TZipDirectory FNothing; // the directory of a new archive
    int FFrom = -1;
    int FTo = -1;
    std::thread FCopier;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FCopied{false};
    std::atomic<bool> FCopyEnded{false};
    QString FCopyError; // set by the copier, read once it has been joined
    qint64 FOffset = 0; // where the next byte goes, counting those still in FPending
    QByteArray FPending;
    std::vector<qint64> FOffsets; // where each kept entry of the old archive lies in the new one
    QString FError;
    bool FCancelled = false;
    QStringList FKeptOlder;
};
