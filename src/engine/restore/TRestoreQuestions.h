#pragma once

#include <QString>

#include <optional>

// The answer to an existing file: "Überschreiben", "Beide behalten" (the restored one gets " (wiederhergestellt)"
// before its extension) or "Überspringen"; for this file or for all that follow.
enum class TOverwriteAnswer { Overwrite, KeepBoth, Skip };

struct TOverwriteChoice
{
    TOverwriteAnswer Answer = TOverwriteAnswer::Skip;
    bool ForAll = false;
};

// What the restorer asks the user. The defaults risk nothing: an existing file is skipped and no other password is
// tried, so a front end that cannot ask never overwrites anything.
class TRestoreQuestions
{
public:
    virtual ~TRestoreQuestions() = default;
    // path exists already.
    virtual TOverwriteChoice AskOverwrite(const QString &path)
    {
        (void)path;
        return {};
    }
    // The password at hand does not open archive: another one to try, or nothing to give up.
    virtual std::optional<QString> AskPassword(const QString &archive)
    {
        (void)archive;
        return std::nullopt;
    }
};
