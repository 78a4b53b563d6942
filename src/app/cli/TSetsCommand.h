#pragma once

#include "app/cli/TCliCommand.h"

// Lists the sets of the settings file in file order, one name per line.
class TSetsCommand final : public TCliCommand
{
public:
    QString Name() const override { return QStringLiteral("sets"); }
    QString Description() const override;
    int Run(TCliContext &context, const QStringList &arguments) override;
};
