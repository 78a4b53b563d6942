#pragma once

#include "app/cli/TCliCommand.h"

// "versions SET PATH": every version of one file across the set's archives, newest first.
class TVersionsCommand final : public TCliCommand
{
public:
    QString Name() const override { return QStringLiteral("versions"); }
    QString Arguments() const override { return QStringLiteral("SATZ PFAD"); }
    QString Description() const override;
    int Run(TCliContext &context, const QStringList &arguments) override;
};
