/*
 * Compiles the set's exclusion masks into anchored regular expressions, each tagged by whether it
 * is tested against an entry's name, its path below the source, or its absolute path, and whether
 * it takes folders only. The constructor drops any mask that Check rejects or that fails to
 * compile, keeping the accepted texts in FTexts beside FMasks. Excludes builds the three forms of
 * an entry's path and stops at the first matching mask. ExcludesSource tests only absolute masks,
 * walking from a folder up to the root.
 */
#include "engine/TExcludeMasks.h"

#include <QDir>

namespace {

QRegularExpression PatternOf(const QString &glob)
{
    // The default conversion keeps "*" and "?" inside one path component and anchors the whole text.
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(glob));
}

} // namespace

TExcludeMasks::TExcludeMasks(const QStringList &masks, const QString &homeFolder)
{
    const QString home = Trimmed(homeFolder.isEmpty() ? QDir::homePath() : homeFolder);
    for (const QString &text : masks) {
        if (!Check(text).isEmpty())
            continue;
        QString glob = text;
        // A lone "/" is not trimmed, so it stays an absolute mask that is not folders-only and
        // matches the root.
        const bool foldersOnly = glob.size() > 1 && glob.endsWith(u'/');
        while (glob.size() > 1 && glob.endsWith(u'/'))
            glob.chop(1);
        if (glob.startsWith(QStringLiteral("~/")))
            glob = home + glob.mid(1);
        TKind kind = TKind::Name;
        if (glob.startsWith(u'/'))
            kind = TKind::Absolute;
        else if (glob.contains(u'/'))
            kind = TKind::Relative;
        TMask mask{kind, foldersOnly, PatternOf(glob)};
        if (!mask.Pattern.isValid())
            continue;
        FTexts.append(text);
        FMasks.push_back(std::move(mask));
    }
}

QString TExcludeMasks::Trimmed(const QString &path)
{
    QString result = path;
    while (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}

QString TExcludeMasks::Check(const QString &mask)
{
    if (mask.trimmed().isEmpty())
        return QStringLiteral("Die Maske ist leer.");
    if (mask.contains(u'|'))
        return QStringLiteral("Die Maske darf das Zeichen \"|\" nicht enthalten.");
    QString glob = mask;
    while (glob.size() > 1 && glob.endsWith(u'/'))
        glob.chop(1);
    if (!PatternOf(glob).isValid())
        return QStringLiteral("Die Maske \"%1\" ist kein gültiges Muster.").arg(mask);
    return QString();
}

bool TExcludeMasks::Matches(const TMask &mask, const QString &name, const QString &relative,
                            const QString &absolute) const
{
    switch (mask.Kind) {
    case TKind::Name:
        return mask.Pattern.match(name).hasMatch();
    case TKind::Relative:
        return mask.Pattern.match(relative).hasMatch();
    case TKind::Absolute:
        return mask.Pattern.match(absolute).hasMatch();
    }
    return false;
}

bool TExcludeMasks::Excludes(const QString &root, const QString &relative, bool isDir) const
{
    // An empty relative path, the source folder itself, is never excluded here.
    if (FMasks.empty() || relative.isEmpty())
        return false;
    const QString rel = Trimmed(relative);
    const QString name = rel.mid(rel.lastIndexOf(u'/') + 1);
    const QString top = Trimmed(root);
    // Avoids a double slash when the source is the root: root "/" with "a/b" gives "/a/b", and
    // root "/src/" gives "/src/a/b".
    const QString absolute = top == u"/" ? QString(top + rel) : QString(top + u'/' + rel);
    for (const TMask &mask : FMasks) {
        if (mask.FoldersOnly && !isDir)
            continue;
        if (Matches(mask, name, rel, absolute))
            return true;
    }
    return false;
}

bool TExcludeMasks::ExcludesSource(const QString &folder) const
{
    QString path = QDir::cleanPath(folder);
    for (;;) {
        for (const TMask &mask : FMasks) {
            if (mask.Kind == TKind::Absolute && mask.Pattern.match(path).hasMatch())
                return true;
        }
        if (path == u"/" || path.isEmpty())
            return false;
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash < 0)
            return false;
        // Example: "/home/u/x" is tested, then "/home/u", "/home" and "/"; a relative path such as
        // "x" stops once no slash is left.
        path = slash == 0 ? QStringLiteral("/") : path.left(slash);
    }
}
