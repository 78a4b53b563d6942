#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

// The exclusion masks of a set: shell patterns (*, ?, [...]) of what a run leaves out below its source folders.
// - without "/" a pattern is a file or folder name anywhere below a source ("*.tmp", "node_modules");
// - with "/" it is a path relative to the source folder ("Projekte/*/build/");
// - a trailing "/" takes folders only;
// - a leading "/" (or "~/" for the home folder) makes it an absolute path.
// "*" and "?" never match a "/". Letter case matters.
class TExcludeMasks
{
public:
    TExcludeMasks() = default;
    explicit TExcludeMasks(const QStringList &masks, const QString &homeFolder = QString());

    bool IsEmpty() const { return FMasks.empty(); }
    const QStringList &Masks() const { return FTexts; }

    // Whether an entry below a source folder is left out; relative is its path below root ("a/b.txt").
    bool Excludes(const QString &root, const QString &relative, bool isDir) const;
    // Whether a source folder is left out as a whole: an absolute mask names it or a folder above it.
    bool ExcludesSource(const QString &folder) const;

    // Why a mask cannot be used ("" when it can): an empty text, a "|" (the list separator of the settings file),
    // or a pattern that gives no valid expression.
    static QString Check(const QString &mask);
    // A path without trailing "/" (except the root folder itself).
    static QString Trimmed(const QString &path);

private:
    enum class TKind { Name, Relative, Absolute };
    struct TMask
    {
        TKind Kind;
        bool FoldersOnly;
        QRegularExpression Pattern;
    };
    bool Matches(const TMask &mask, const QString &name, const QString &relative, const QString &absolute) const;

    QStringList FTexts;
    std::vector<TMask> FMasks;
};
