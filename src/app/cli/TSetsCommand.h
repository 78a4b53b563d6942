#pragma once

#include "app/cli/TCliCommand.h"

// Lists the sets of the settings file in file order, one per line: the name, a tab, and the next backup time
// ("-" when none can be computed).
class TSetsCommand final : public TCliCommand
{
public:
    QString Name() const override { return QStringLiteral("sets"); }
    QString Description() const override;
    int Run(TCliContext &context, const QStringList &arguments) override;
};
