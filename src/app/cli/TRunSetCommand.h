#pragma once

#include "app/cli/TCliCommand.h"

// "run SATZ": one run of a set, as "Backup ausführen" in the main window does it.
class TRunSetCommand final : public TCliCommand
{
public:
    QString Name() const override { return QStringLiteral("run"); }
    QString Arguments() const override { return QStringLiteral("SATZ"); }
    QString Description() const override;
    int Run(TCliContext &context, const QStringList &arguments) override;
};
