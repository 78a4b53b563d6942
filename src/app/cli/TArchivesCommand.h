#pragma once

#include "app/cli/TCliCommand.h"

// "archives SET": the set's archives, newest first, one line each.
class TArchivesCommand final : public TCliCommand
{
public:
    QString Name() const override { return QStringLiteral("archives"); }
    QString Arguments() const override { return QStringLiteral("SATZ"); }
    QString Description() const override;
    int Run(TCliContext &context, const QStringList &arguments) override;
};
