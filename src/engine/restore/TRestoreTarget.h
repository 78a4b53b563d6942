#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where restored entries go, and which stored names may go anywhere at all: a name that is absolute, climbs with
// "..", or would pass through a link out of the target folder is refused.
class TRestoreTarget
{
public:
    // folder empty: every entry goes back to its original place (below "/").
    explicit TRestoreTarget(const QString &folder);

    // The cleaned relative form of a stored name, or nothing when it must not be restored anywhere.
    static std::optional<QString> SafeName(const QString &storedName);
    // The file an entry goes to (no check of links on the way).
    QString PathOf(const QString &safeName) const;
    // Creates the folders up to path's folder and checks that, with links resolved, it still lies inside the
    // target. Returns an empty text on success, otherwise the German reason.
    QString PrepareFolder(const QString &path) const;
    // "Brief (wiederhergestellt).txt", or with a number when that exists too.
    static QString KeepBothName(const QString &path);
    // Whether an original path is chosen by one of the shell patterns (a folder's path chooses its tree; no
    // pattern chooses everything). Patterns may leave out the leading "/".
    static bool Matches(const QString &path, const QStringList &patterns);

private:
    QString FRoot;
};
