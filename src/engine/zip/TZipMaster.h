#pragma once

#include "engine/zip/TZipEncryption.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

class TUserPrompts;
class TZipSpanMedium;

// The kinds of progress report, in the order an add operation raises them:
// TotalFiles2Process, TotalSize2Process, then NewFile and ProgressUpdate per file, then either EndOfBatch or
// NewExtra and ExtraUpdate (the copy of the finished archive from TempDir to its place) followed by EndOfBatch.
// A test raises NewFile per entry, ProgressUpdate, and ends with EndOfBatch.
enum class TZipProgressKind {
    NewFile,            // number: size of the file (or of the entry, when testing)
    ProgressUpdate,     // number: bytes just processed
    EndOfBatch,         // number: 0
    TotalFiles2Process, // number: files that will be compressed
    TotalSize2Process,  // number: their bytes
    NewExtra,           // number: size of the extra work (the copy of the finished archive)
    ExtraUpdate,        // number: bytes of the extra work just processed
};

// Flags of AddOptions, with the bit values the archive engine hands over.
enum TZipAddOption : unsigned {
    AddDirNames = 1,           // entries keep their directory path (without the leading "/")
    AddMove = 4,               // the sources may be deleted once stored: see StoredFiles() and DeleteStoredFiles()
    AddUpdate = 16,            // keep the existing archive; replace older copies, add new files
    AddHiddenFiles = 128,      // include files whose name begins with "."
    AddEncrypt = 1024,         // encrypt every entry with Password, by the method Encryption names
    AddDiskSpan = 65536,       // split the archive over media of the capacity SpanMedium reports
    AddDiskSpanErase = 131072, // as AddDiskSpan; first remove earlier volumes of this archive name on each medium
};

// Message codes: 0 is a trace line or a warning, anything above 0 an error.
enum TZipMessageCode : int {
    zmTrace = 0,
    zmOpenFailed = 1,    // a source file could not be opened or read; it is left out
    zmCreateFailed = 2,  // the archive could not be written
    zmOpenArchive = 3,   // the archive (or the one to update) could not be read
    zmCrcError = 4,      // test: an entry's checksum does not match
    zmPasswordError = 5, // test: an entry cannot be deciphered with the password
    zmEntryError = 6,    // test: an entry cannot be read
    zmCancelled = 7,     // the operation was cancelled
    zmCopyFailed = 8,    // the finished archive could not be copied to its place
    zmNoFiles = 9,       // a file specification matched nothing
    zmSpanFailed = 10,   // a spanned archive could not be completed (medium refused, write error)
    zmDeleteFailed = 11, // a stored source file could not be deleted
};

// The zip component: writes, updates and tests ZIP archives (Deflate or Stored, optionally with traditional PKWARE
// or WinZip AES-256 encryption, ZIP64 where sizes need it, optionally split over several media). All calls come from
// one thread; the callbacks are raised on it, and ProcessMessages is called between units of work so that Cancel() can
// arrive.
class TZipMaster
{
public:
    using TProgressEvent = std::function<void(TZipProgressKind kind, const QString &name, qint64 number)>;
    using TMessageEvent = std::function<void(int code, const QString &text)>;
    // Asked when an entry cannot be deciphered with Password; the handler may change the password (a changed one is
    // tried once more).
    using TPasswordErrorEvent = std::function<void(QString &password)>;
    using TProcessMessages = std::function<void()>;

    TZipMaster();
    ~TZipMaster();
    TZipMaster(const TZipMaster &) = delete;
    TZipMaster &operator=(const TZipMaster &) = delete;

    // --- properties ---
    QString ZipFileName;   // path of the archive written, updated or tested
    QStringList FSpecArgs; // file paths, or "directory/mask" (wildcards * and ?, "*.*" = every file), no descent
    QString Password;      // used with AddEncrypt when adding, always when testing
    // How new entries are encrypted. Kept entries of an update stay as they are; a test reads either kind.
    TZipEncryption Encryption = TZipEncryption::Traditional;
    int AddCompLevel = 9;    // Deflate level 0..9; 0 stores
    unsigned AddOptions = 0; // TZipAddOption flags
    QString TempDir;         // the archive is built here first, then copied to ZipFileName; empty: system temp folder
    bool Trace = false;      // report the steps as messages with code 0
    // With AddUpdate: the archive whose entries are kept, when it is not ZipFileName itself; it is only read.
    QString UpdateSource;

    TProgressEvent OnProgress = [](TZipProgressKind, const QString &, qint64) {};
    TMessageEvent OnMessage = [](int, const QString &) {};
    TPasswordErrorEvent OnPasswordError = [](QString &) {};
    TProcessMessages ProcessMessages = [] {};

    // Asked for the next medium while spanning (warning, OK and Cancel). Without one, a full medium ends the
    // operation with an error.
    TUserPrompts *Prompts = nullptr;
    // The medium a spanned archive is written to; the default is the file system of the destination folder.
    void SetSpanMedium(std::shared_ptr<TZipSpanMedium> medium);

    // --- operations ---
    // Writes or updates ZipFileName from FSpecArgs. Returns the number of errors reported (0: all files stored).
    int Add();
    // Tests every entry of ZipFileName (checksum, with Password). Returns the number of errors reported.
    // Right after a spanned Add it reads the archive as it was split, since the earlier volumes may be on media no
    // longer in the drive; split volumes on their own cannot be tested.
    int Test();
    // Ends the current operation early; it reports zmCancelled. Safe to call from a progress or message handler.
    void Cancel();
    bool Cancelled() const { return FCancelled; }
    // The last Add put a complete archive at ZipFileName.
    bool Written() const { return FWritten; }
    // The last Add found no file to put into a new archive, and so wrote none.
    bool NothingFound() const { return FNothingFound; }

    // With AddMove: the source files that the last Add stored unchanged. The caller deletes them (DeleteStoredFiles)
    // once it knows the archive is complete and tested; the component never deletes on its own during Add.
    const QStringList &StoredFiles() const { return FStoredFiles; }
    // Deletes StoredFiles(); each failure is reported as zmDeleteFailed. Returns the number of failures.
    int DeleteStoredFiles();

    // libzip's version as an integer: major * 10000 + minor * 100 + micro (1.7.3 gives 10703).
    static int DllVersion();
    // Whether an existing archive can be opened and its directory read (a damaged or truncated one cannot).
    static bool CanRead(const QString &path);

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
    bool FCancelled = false;
    bool FWritten = false;
    bool FNothingFound = false;
    QStringList FStoredFiles;
    friend class TImpl;
};
