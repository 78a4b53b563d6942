/*
 * Reads an archive's entry list into TArchiveEntry records, first with the program's own central
 * directory reader and, when that declines the file, through libzip. Both paths fill the same
 * fields and number the entries in directory order. Index then counts the files and finds the time
 * of the newest one. Direct() is true only when the own reader succeeded and TZipDirectTest
 * accepted its directory.
 */
#include "engine/restore/TArchiveContents.h"

#include "engine/zip/TZipDirectTest.h"
#include "engine/zip/TZipDirectory.h"
#include "engine/zip/ZipBytes.h"
#include "platform/EQuarvoError.h"

#include <QFile>

#include <zip.h>

#include <memory>

namespace {

using namespace ZipBytes;

QString OriginalPath(const QString &name)
{
    // Example: "docs/a.txt" becomes "/docs/a.txt"; a name that already starts with a slash is kept
    // as it is.
    return name.startsWith(u'/') ? name : u'/' + name;
}

struct TArchiveCloser
{
    // The archive is only read, so discarding it writes nothing back.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

bool ReadDirectly(const QString &path, std::vector<TArchiveEntry> &entries, bool &direct)
{
    TZipDirectory directory;
    if (!directory.Read(path))
        return false;
    direct = TZipDirectTest::Suits(directory);
    entries.reserve(directory.Records().size());
    int index = 0;
    for (const TZipDirectory::TRecord &record : directory.Records()) {
        TArchiveEntry entry;
        entry.Name = QString::fromUtf8(record.Name);
        entry.Path = OriginalPath(entry.Name);
        entry.Size = record.Size;
        entry.CompSize = record.CompSize;
        entry.Crc = record.Crc;
        entry.Method = record.Method;
        entry.Flags = record.Flags;
        entry.DosTime = record.DosTime;
        entry.DosDate = record.DosDate;
        // In the ZIP central directory header, "version made by" sits at offset 4 and the external
        // file attributes at offset 38.
        entry.MadeBy = U16(record.Bytes.constData() + 4);
        entry.ExternalAttributes = U32(record.Bytes.constData() + 38);
        entry.Index = index++;
        entries.push_back(std::move(entry));
    }
    return true;
}

void ReadThroughLibzip(const QString &path, std::vector<TArchiveEntry> &entries)
{
    int error = 0;
    std::unique_ptr<zip_t, TArchiveCloser> archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    if (!archive) {
        zip_error_t text;
        zip_error_init_with_code(&text, error);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&text));
        zip_error_fini(&text);
        throw EQuarvoError(QStringLiteral("Das Archiv \"%1\" kann nicht gelesen werden: %2").arg(path, reason));
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    entries.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // An entry libzip cannot stat is skipped, but Index keeps libzip's number i, so the
        // indices still name the same entries in the archive.
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0)
            continue;
        TArchiveEntry entry;
        entry.Name = QString::fromUtf8(st.name);
        entry.Path = OriginalPath(entry.Name);
        entry.Size = static_cast<qint64>(st.size);
        entry.CompSize = static_cast<qint64>(st.comp_size);
        entry.Crc = st.crc;
        entry.Method = st.comp_method;
        // Only bit 0 of the general purpose flags, the encryption bit, is rebuilt from libzip's
        // stat.
        entry.Flags = st.encryption_method != ZIP_EM_NONE ? 0x0001 : 0;
        TZipDirectory::DosTimeOf(st.mtime, entry.DosTime, entry.DosDate);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), static_cast<zip_uint64_t>(i), 0, &system, &attributes) ==
            0) {
            // libzip gives only the host system, so it goes into the high byte of MadeBy with a
            // zero version byte.
            entry.MadeBy = static_cast<quint16>(system << 8);
            entry.ExternalAttributes = attributes;
        }
        entry.Index = static_cast<int>(i);
        entries.push_back(std::move(entry));
    }
}

} // namespace

TArchiveContents TArchiveContents::Read(const QString &path)
{
    TArchiveContents contents;
    if (!ReadDirectly(path, contents.FEntries, contents.FDirect)) {
        // Reset so the libzip pass starts from an empty list and Direct() reports false.
        contents.FEntries.clear();
        contents.FDirect = false;
        ReadThroughLibzip(path, contents.FEntries);
    }
    contents.Index();
    return contents;
}

void TArchiveContents::Index()
{
    quint32 newest = 0;
    for (const TArchiveEntry &entry : FEntries) {
        if (entry.IsDirectory())
            continue;
        ++FFiles;
        // Date in the high half and time in the low half compare as one number in time order, e.g.
        // date 0x5A21 and time 0x6000 give 0x5A216000.
        newest = std::max(newest, (static_cast<quint32>(entry.DosDate) << 16) | entry.DosTime);
    }
    for (const TArchiveEntry &entry : FEntries) {
        // Only the first file with that packed value is converted; with no files at all nothing
        // matches and Newest stays 0.
        if (((static_cast<quint32>(entry.DosDate) << 16) | entry.DosTime) == newest && !entry.IsDirectory()) {
            FNewest = entry.Time();
            break;
        }
    }
}
