#pragma once

#include "app/cli/TCliCommand.h"

// "restore SET [--archive NAME] [--from PLACE] [--to DIR] [--overwrite] [PATTERN...]": brings files of one archive
// back to their original places or below a folder. Exit status 0 when every chosen file was restored, 1 when some
// were skipped or damaged, 2 on an error.
class TRestoreCommand final : public TCliCommand
{
public:
    QString Name() const override { return QStringLiteral("restore"); }
    QString Arguments() const override
    {
        return QStringLiteral("SATZ [--archive NAME] [--from lokal|ftp|cloud] [--to ORDNER] [--overwrite] [MUSTER...]");
    }
    QString Description() const override;
    int Run(TCliContext &context, const QStringList &arguments) override;
};
