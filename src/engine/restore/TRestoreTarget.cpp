/*
 * Maps stored entry names to paths under a target root and guards against leaving it. SafeName
 * rejects or cleans a stored name, and PathOf joins it to the root. PrepareFolder then creates the
 * folders and checks, with links resolved, that they stay inside the root. KeepBothName and
 * Matches serve the overwrite choice and the selection by pattern.
 */
#include "engine/restore/TRestoreTarget.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString Canonical(const QString &path)
{
    // canonicalFilePath resolves links and returns empty for a path that does not exist, so
    // callers must create folders first.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical;
}

bool Exists(const QString &path)
{
    const QFileInfo info(path);
    // A dangling link counts as existing, since QFileInfo::exists follows the link.
    return info.exists() || info.isSymLink();
}

} // namespace

// The root is absolute and cleaned, with no trailing slash except for "/" itself.
TRestoreTarget::TRestoreTarget(const QString &folder)
    : FRoot(folder.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(QDir(folder).absolutePath()))
{}

std::optional<QString> TRestoreTarget::SafeName(const QString &storedName)
{
    // Refuses absolute names, any backslash, NUL and a drive prefix such as "C:".
    if (storedName.isEmpty() || storedName.startsWith(u'/') || storedName.startsWith(u'\\') ||
        storedName.contains(u'\\') || storedName.contains(QChar(0)) ||
        (storedName.size() >= 2 && storedName[1] == u':'))
        return std::nullopt;
    QStringList parts;
    // Empty parts are skipped and "." parts dropped, so "./docs//a.txt" becomes "docs/a.txt". A
    // lone "./" leaves no parts and is refused.
    for (const QString &part : storedName.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..")
            return std::nullopt;
        if (part != u".")
            parts.append(part);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u'/');
}

QString TRestoreTarget::PathOf(const QString &safeName) const
{
    // Avoids a doubled slash when the root is "/".
    return FRoot == u"/" ? QString(u'/' + safeName) : QString(FRoot + u'/' + safeName);
}

QString TRestoreTarget::PrepareFolder(const QString &path) const
{
    const QString folder = QFileInfo(path).path();
    // The folders are created first because canonicalisation needs them to exist.
    if (!QDir().mkpath(folder))
        return QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(folder);
    if (FRoot == u"/")
        return {};
    const QString root = Canonical(FRoot);
    const QString real = Canonical(folder);
    // The prefix carries a trailing slash, so a root "/srv/t" does not accept "/srv/t2".
    if (root.isEmpty() || real.isEmpty() ||
        (real != root && !real.startsWith(root == u"/" ? root : QString(root + u'/'))))
        return QStringLiteral("Der Ordner \"%1\" liegt außerhalb des Zielordners.").arg(folder);
    return {};
}

QString TRestoreTarget::KeepBothName(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The extension is what follows the last dot, unless the name is only a dot and an extension (".profile").
    qsizetype dot = name.lastIndexOf(u'.');
    // Also covers no dot at all (-1), giving "Brief (wiederhergestellt)". ".profile" becomes
    // ".profile (wiederhergestellt)".
    if (dot <= 0)
        dot = name.size();
    const QString stem = name.left(dot);
    const QString extension = name.mid(dot);
    const QString folder = info.path() + u'/';
    QString candidate = folder + stem + QStringLiteral(" (wiederhergestellt)") + extension;
    // Numbering starts at 2: "Brief (wiederhergestellt 2).txt", then 3, until a free name is
    // found.
    for (int n = 2; Exists(candidate); ++n)
        candidate = folder + stem + QStringLiteral(" (wiederhergestellt %1)").arg(n) + extension;
    return candidate;
}

bool TRestoreTarget::Matches(const QString &path, const QStringList &patterns)
{
    if (patterns.isEmpty())
        return true;
    for (QString pattern : patterns) {
        // "srv/data/" is normalised to "/srv/data".
        if (!pattern.startsWith(u'/'))
            pattern.prepend(u'/');
        while (pattern.size() > 1 && pattern.endsWith(u'/'))
            pattern.chop(1);
        const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern));
        // The path itself, or any folder above it.
        for (QString candidate = path; candidate.size() > 1; candidate = candidate.left(candidate.lastIndexOf(u'/'))) {
            // The literal comparison also matches names whose characters a wildcard would read as
            // pattern syntax, such as "[".
            if (candidate == pattern || wildcard.match(candidate).hasMatch())
                return true;
        }
        // Pattern "/" chooses every path.
        if (pattern == u"/")
            return true;
    }
    return false;
}
