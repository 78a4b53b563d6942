/*
 * Reads, writes and removes an XDG autostart desktop file in a given folder. Write builds the
 * whole file, with the program path quoted for an Exec line and the caller's switches appended
 * unchanged, and replaces it through TAtomicFile. Command reads the Exec line back. HasSwitch
 * splits it with Arguments, which undoes the quoting, and looks for a switch after the program.
 * Failures to write or remove raise EQuarvoError.
 */
#include "platform/TAutostartEntry.h"

#include "platform/EQuarvoError.h"
#include "platform/TAtomicFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QString Quoted(const QString &rawPath)
{
    // "%" starts a field code in an Exec line.
    QString path = rawPath;
    // Doubling comes before quoting, so a path a%b becomes a%%b whether or not it is quoted later.
    path.replace(u'%', QStringLiteral("%%"));
    // Desktop entries quote an argument with blanks or reserved characters in double quotes.
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool needs = false;
    for (const QChar c : path)
        needs = needs || reserved.contains(c);
    if (!needs)
        return path;
    QString escaped;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return u'"' + escaped + u'"';
}

// Splits an Exec line into its arguments, honouring double quotes.
QStringList Arguments(const QString &command)
{
    QStringList args;
    QString current;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        // Within quotes a backslash takes the next character literally, undoing Quoted's escapes;
        // outside quotes it is kept as it is.
        if (quoted && c == u'\\' && i + 1 < command.size()) {
            current += command[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            // Any records that quotes were seen, so "" yields an empty argument instead of being
            // dropped.
            any = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (any || !current.isEmpty())
                args.append(current);
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty())
        args.append(current);
    return args;
}

} // namespace

TAutostartEntry::TAutostartEntry(const QString &folder, const QString &programPath)
    : FFolder(folder)
    , FProgramPath(programPath)
{}

QString TAutostartEntry::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart";
}

QString TAutostartEntry::FilePath() const
{
    return FFolder + u"/Quarvo-Backup.desktop";
}

std::optional<QString> TAutostartEntry::Command() const
{
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<QString> exec;
    bool inEntry = false;
    // Only keys under the [Desktop Entry] group count; any other group header switches reading off
    // until that group appears again.
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        // Hidden=true in the group means no entry, even when an Exec line was already taken.
        if (line.startsWith(u"Hidden=") && line.mid(7).trimmed() == u"true")
            return std::nullopt;
        if (line.startsWith(u"Exec=") && !exec)
            exec = line.mid(5).trimmed();
    }
    // An entry without an Exec line yields an empty string, which tells it apart from no entry.
    return exec ? exec : std::optional<QString>(QString());
}

void TAutostartEntry::Write(const QString &switches)
{
    const QString content = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=Quarvo Backup\n"
                                           "Comment=Sicherungen nach Zeitplan\n"
                                           "Exec=%1 %2\n"
                                           "Icon=de.quarvo.Backup\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n")
                                .arg(Quoted(FProgramPath), switches);
    // The result is not checked; only TAtomicFile's result decides whether the error is raised.
    QDir().mkpath(FFolder);
    if (!TAtomicFile::Write(FilePath(), content.toUtf8()))
        throw EQuarvoError(
            QStringLiteral("In %1 kann nicht geschrieben werden").arg(QDir::toNativeSeparators(FilePath())));
}

void TAutostartEntry::Remove()
{
    QFile file(FilePath());
    if (file.exists() && !file.remove())
        throw EQuarvoError(
            QStringLiteral("In %1 kann nicht geschrieben werden").arg(QDir::toNativeSeparators(FilePath())));
}

bool TAutostartEntry::HasSwitch(const QString &command, const QString &sw)
{
    const QStringList args = Arguments(command);
    // Starting at 1 skips the program path, so a switch inside the path does not count; contains
    // also matches within a longer argument.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i].contains(sw))
            return true;
    }
    return false;
}
