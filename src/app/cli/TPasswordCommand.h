#pragma once

#include "app/cli/TCliCommand.h"

// Stores one line of standard input, enciphered, as a password of a set; an empty line clears it.
class TPasswordCommand final : public TCliCommand
{
public:
    QString Name() const override { return QStringLiteral("password"); }
    QString Arguments() const override { return QStringLiteral("SATZ [--key SCHLÜSSEL]"); }
    QString Description() const override;
    int Run(TCliContext &context, const QStringList &arguments) override;
};
