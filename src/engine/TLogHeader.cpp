/*
 * Writes the header block of a set's log and computes the figures it shows. Write sets the log's
 * detail level first and then emits lines in a fixed order: program, last backup, target with free
 * space, temp folder, compression, versions and detail level. Next comes one line per source with
 * its size from SourceSize, and last an optional size warning and the start line. SourceSize walks
 * directories through AddSizes, which shares a set of visited canonical paths and applies the
 * exclusion masks relative to the trimmed source.
 */
#include "engine/TLogHeader.h"

#include "engine/TBackupLog.h"
#include "engine/TDirEntries.h"
#include "engine/TExcludeMasks.h"
#include "platform/EQuarvoError.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramVersion.h"
#include "settings/TCustomBackupFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QSysInfo>

namespace {

void AddSizes(const QString &root, const QString &directory, bool withSubdirs, const TExcludeMasks &exclude,
              TLogHeader::TSourceSize &result, QSet<QString> &visited)
{
    // A directory reached a second time through a link is skipped, so nothing is added twice.
    const QString canonical = QFileInfo(directory).canonicalFilePath();
    if (visited.contains(canonical))
        return;
    visited.insert(canonical);
    const qsizetype start = root == u"/" ? 1 : root.size() + 1;
    for (const TDirEntries::TEntry &info : TDirEntries::List(directory)) {
        const bool dotName = info.Name.startsWith(u'.');
        const QString path = TDirEntries::PathOf(directory, info.Name);
        // Excluded entries are skipped before the dot-name rule, so an excluded dot-file adds no
        // bytes either.
        if (exclude.Excludes(root, path.mid(start), info.IsDir))
            continue;
        if (info.IsDir) {
            if (!dotName && withSubdirs)
                AddSizes(root, path, withSubdirs, exclude, result, visited);
            continue;
        }
        // Example: a folder holding "a" of 100 bytes and ".b" of 50 bytes gives Bytes 150 and
        // Files 1.
        result.Bytes += info.Size;
        if (!dotName)
            ++result.Files;
    }
}

// The size warning applies above these many MiB, by compression setting.
double SizeLimitMiB(int compression)
{
    switch (compression) {
    case 0:
        return 4096;
    case 1:
        return 6144;
    case 2:
        return 7168;
    case 3:
        return 8192;
    default:
        // Any other compression value gives -1, which Write takes as no limit, so no warning is
        // written.
        return -1;
    }
}

} // namespace

TLogHeader::TSourceSize TLogHeader::SourceSize(const QString &path, bool withSubdirs, const TExcludeMasks &exclude)
{
    TSourceSize result;
    const QFileInfo info(path);
    if (info.isDir()) {
        // A source excluded as a whole reports zero bytes and zero files.
        if (exclude.ExcludesSource(path))
            return result;
        QSet<QString> visited;
        AddSizes(TExcludeMasks::Trimmed(path), path, withSubdirs, exclude, result, visited);
    } else if (info.exists()) {
        result.Bytes = info.size();
    }
    return result;
}

QString TLogHeader::FreeSpaceText(const QString &directory)
{
    // A folder that does not exist (yet) shows the space of the nearest folder above it that does.
    QFileInfo info(directory);
    // Climbs to the parent until an existing entry is found; an empty path or the root stops the
    // loop.
    while (!info.exists() && !info.absoluteFilePath().isEmpty() && info.absoluteFilePath() != u"/")
        info = QFileInfo(info.absolutePath());
    const QStorageInfo storage(info.absoluteFilePath());
    // An invalid volume reads as 0 KB.
    const double kib = storage.isValid() ? double(storage.bytesAvailable()) / 1024.0 : 0.0;
    // 1048576 KiB is 1 GiB, so 3145728 KiB free shows 3 with two decimals in GB; anything below
    // 1024 KiB stays in KB.
    if (kib >= 1048576.0)
        return NumberFormat::Number(kib / 1048576.0, 2) + QStringLiteral(" GB");
    if (kib >= 1024.0)
        return NumberFormat::Number(kib / 1024.0, 2) + QStringLiteral(" MB");
    return NumberFormat::Number(kib, 2) + QStringLiteral(" KB");
}

QString TLogHeader::CompressionName(int compression)
{
    switch (compression) {
    case 0:
        return QStringLiteral("keine");
    case 1:
        return QStringLiteral("minimal");
    case 2:
        return QStringLiteral("mittel");
    case 3:
        return QStringLiteral("maximal");
    default:
        return QString();
    }
}

QString TLogHeader::KernelVersionText()
{
    QString release = QSysInfo::kernelVersion();
    // "6.1.0-13-amd64" → "6.1"
    const QStringList parts = release.split(u'.');
    // A release with fewer than two dot-separated parts is shown unchanged.
    if (parts.size() >= 2)
        release = parts.at(0) + u'.' + parts.at(1).section(u'-', 0, 0);
    return QStringLiteral("Linux (%1)").arg(release);
}

qint64 TLogHeader::Write(const TCustomBackupFile &set, TBackupLog &log,
                         const std::function<void(const QString &)> &sizeWarning)
{
    // This is set first because the detail line below reads the level back from the log.
    log.SetDetailLevel(set.LogDetail());
    const auto line = [&log](const QString &text) { log.AddHeaderLine(1, text); };
    line(QStringLiteral("Quarvo Backup %1").arg(FileVersion.isEmpty() ? ProgramVersion::FileVersion() : FileVersion));
    line(QString(67, u'*'));
    try {
        line(QStringLiteral("letztes Backup: %1").arg(DateTime::FormatTimestamp(set.LastBackup())));
    } catch (const EQuarvoError &) {
        // a set without a readable last backup has no such line
    }
    line(QStringLiteral("Satz: \"%1\"").arg(set.CurrentSet()));
    if (set.UseFTP()) {
        line(QStringLiteral("FTP-Host: \"%1\"").arg(set.FTPHost()));
        line(QStringLiteral("FTP-Verzeichnis: \"%1\"").arg(set.FTPDirectory()));
        const QString proxy = set.FTPProxy();
        if (!proxy.isEmpty()) {
            line(QStringLiteral("FTP-Proxy: \"%1\"").arg(proxy));
            line(QStringLiteral("FTP-ProxyPort: \"%1\"").arg(set.FTPProxyPort()));
        }
        line(QStringLiteral("WINSOCK:"));
    } else {
        const QString destDir = set.DestDir();
        line(QStringLiteral("Zielverzeichnis: \"%1\" %2 frei").arg(destDir, FreeSpaceText(destDir)));
    }
    const QString tempDir = set.TempDir();
    if (!tempDir.isEmpty())
        line(QStringLiteral("Tempverzeichnis: \"%1\" %2 frei").arg(tempDir, FreeSpaceText(tempDir)));
    else
        line(QStringLiteral("kein Tempverzeichnis eingestellt"));
    const int compression = set.Compression();
    line(QStringLiteral("Kompressionsrate: \"%1\"").arg(CompressionName(compression)));
    line(QStringLiteral("ZipDLL-Version: %1").arg(DllVersion));
    line(QStringLiteral("Windows-Version: %1")
             .arg(SystemVersionText.isEmpty() ? KernelVersionText() : SystemVersionText));
    static const QString details[] = {QStringLiteral("keine"), QStringLiteral("ohne Details"),
                                      QStringLiteral("mit Details"), QStringLiteral("mit Trace-Details")};
    const int level = log.DetailLevel();
    // A level outside 0 to 3 gives an empty text instead of reading past the array.
    line(QStringLiteral("Protokolldetails: %1").arg(level >= 0 && level <= 3 ? details[level] : QString()));
    line(QStringLiteral("Quellobjekte:"));

    qint64 sourceBytes = 0;
    const bool withSubdirs = set.SubDirs();
    // The masks are built once and used for every source.
    const TExcludeMasks exclude(set.Exclude());
    for (const QString &source : set.SourceList()) {
        const TSourceSize size = SourceSize(source, withSubdirs, exclude);
        line(QStringLiteral("%1 %2 MB, %3 Dateien")
                 .arg(source, NumberFormat::Number(double(size.Bytes) / 1024.0 / 1024.0, 2),
                      QString::number(size.Files)));
        sourceBytes += size.Bytes;
    }

    const double limit = SizeLimitMiB(compression);
    // The comparison is in MiB. With compression 1 the limit is 6144 MiB, so 6656 MiB of sources
    // produce the warning.
    if (limit >= 0 && double(sourceBytes) / 1024.0 / 1024.0 > limit) {
        const QString warning =
            QStringLiteral("Warnung: Die Zip-Datei im Zielverzeichnis kann nicht größer als 4 GB werden, die zu "
                           "sichernde Datenmenge ist %1 GB groß!")
                .arg(NumberFormat::Number(double(sourceBytes) / 1024.0 / 1024.0 / 1024.0, 2));
        line(log.Timestamp() + warning);
        if (sizeWarning)
            sizeWarning(warning);
    }
    line(log.Timestamp() + QStringLiteral("Backup gestartet"));
    line(QString());
    // The total includes the bytes of dot-named files, just as each source line does.
    return sourceBytes;
}
