#pragma once

#include "app/cli/TCliCommand.h"

// "watch": the scheduling pass every 5 seconds without a window, until SIGTERM or SIGINT; for machines without a
// desktop, run by the systemd user service quarvo-backup.service.
class TWatchCommand final : public TCliCommand
{
public:
    QString Name() const override { return QStringLiteral("watch"); }
    QString Arguments() const override { return QStringLiteral("[--interval SEKUNDEN] [--passes ANZAHL]"); }
    QString Description() const override;
    int Run(TCliContext &context, const QStringList &arguments) override;
};
