#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include "engine/zip/TZipFileSpecs.h"

#include <ctime>
#include <optional>
#include <vector>

// The central directory of an existing archive, read as it is stored: each record's bytes, with the fields an update
// needs. Read() accepts only the plain case an update can append to: one disk, offsets and sizes below 4 GB (a ZIP64
// end record only for the count of entries), names that are ASCII or flagged UTF-8, each name once.
class TZipDirectory
{
public:
    struct TRecord
    {
        // Both point into the directory as read, so they live as long as the TZipDirectory they came from.
        QByteArray Bytes; // the whole record, written back unchanged
        QByteArray Name;
        quint16 Flags = 0;
        quint16 Method = 0;
        quint16 DosTime = 0;
        quint16 DosDate = 0;
        quint32 Crc = 0;
        quint32 CompSize = 0;
        quint32 Size = 0;
        quint32 Offset = 0;
        int ExtraLength = 0;
    };

    bool Read(const QString &path);

    const std::vector<TRecord> &Records() const { return FRecords; }
    // Where the entries' data end and the directory began.
    qint64 DirectoryOffset() const { return FDirectoryOffset; }
    const QByteArray &Comment() const { return FComment; }
    // The record of an entry name (UTF-8), or -1.
    int Find(const QByteArray &name) const { return FIndex.value(name, -1); }
    // Local time in DOS form, as libzip writes it (years before 1980 become 1980).
    static void DosTimeOf(std::time_t time, quint16 &dosTime, quint16 &dosDate);
    // Whether an entry still holds the file (same size, not older): compared in DOS time, which keeps even seconds.
    static bool Holds(quint16 dosDate, quint16 dosTime, qint64 size, const TZipSourceFile &file);
    static bool Holds(const TRecord &record, const TZipSourceFile &file)
    {
        return Holds(record.DosDate, record.DosTime, record.Size, file);
    }
    // Bytes of the archive the records' entries occupy, their local headers estimated from the directory's.
    qint64 LiveBytes() const;
    // Where a record's stored bytes begin in the archive open as fd (after its local header), or -1.
    static qint64 DataOffset(int fd, const TRecord &record);

private:
    // The values of the ZIP64 end record that locator points at; false unless they suit the plain directory.
    static bool ReadZip64End(QFile &file, const char *locator, quint64 &count, quint64 &directorySize,
                             quint64 &directoryOffset, qint64 &directoryEnd);

    QByteArray FData; // the directory as stored
    std::vector<TRecord> FRecords;
    QHash<QByteArray, int> FIndex;
    qint64 FDirectoryOffset = 0;
    QByteArray FComment;
};
