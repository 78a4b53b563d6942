#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <functional>

class TUserPrompts;
class TZipSpanMedium;

// Writes a finished archive onto removable media as a split archive in PKWARE's convention: the volumes are
// name.z01, name.z02, ... and the last one name.zip; the first begins with the split signature; every offset in the
// central directory and the end records counts from the start of its own volume. When the medium is full the user is
// asked for the next one. An archive that fits onto the first medium is written as an ordinary archive.
class TZipSplitWriter
{
public:
    TZipSplitWriter(TZipSpanMedium &medium, TUserPrompts *prompts);

    bool Erase = false; // remove earlier volumes of this archive name from each medium before writing on it
    // Bytes of the source archive written; false cancels.
    std::function<bool(qint64 bytes)> OnProgress = [](qint64) { return true; };
    std::function<void(int code, const QString &text)> OnError = [](int, const QString &) {};
    std::function<void(const QString &text)> OnTrace = [](const QString &) {};

    bool Write(const QString &source, const QString &target);

    // SHA-256 of the last volume as written (the file with the archive's own name, on the medium now in the drive),
    // so that a test can tell whether the medium holds what was written.
    QByteArray LastVolumeHash() const { return FLastHash; }
    // The archive fitted onto the first medium and was written as an ordinary archive.
    bool WrittenWhole() const { return FWhole; }

    // Name of volume number (1-based) of an archive; the last volume carries the archive's own name.
    static QString VolumeName(const QString &target, int number);
    // Removes the volumes of target's name in its folder. Returns false if one could not be removed.
    static bool EraseVolumes(const QString &target);

private:
    struct TEntry;
    bool Fail(const QString &text);
    bool StartVolume();
    bool CloseVolume();
    bool EnsureRoom(qint64 length);
    bool WriteBlock(const QByteArray &bytes);
    bool CopyRange(qint64 from, qint64 length);
    bool Report(qint64 bytes);

    TZipSpanMedium &FMedium;
    TUserPrompts *FPrompts;
    QString FTarget;
    QFile FSource;
    QFile FVolume;
    int FDisk = -1;       // 0-based number of the volume being written
    qint64 FCapacity = 0; // bytes the current volume may hold
    qint64 FWritten = 0;  // bytes written on the current volume
    bool FFailed = false;
    QCryptographicHash FHash{QCryptographicHash::Sha256}; // of the volume being written
    QByteArray FLastHash;
    bool FWhole = false;
};
