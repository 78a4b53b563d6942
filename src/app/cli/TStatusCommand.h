#pragma once

#include "app/cli/TCliCommand.h"

#include <vector>

struct TSetHealth;

// The state of every set (or of one), for people and for monitoring: one line per set, or one JSON document.
// The exit status is the worst state: 0 all judged sets ok, 1 warnings or never backed up, 2 failed or overdue,
// 3 when the settings cannot be judged at all (no such file or set), as monitoring systems expect.
class TStatusCommand final : public TCliCommand
{
public:
    QString Name() const override { return QStringLiteral("status"); }
    QString Arguments() const override { return QStringLiteral("[SATZ] [--json]"); }
    QString Description() const override;
    int Run(TCliContext &context, const QStringList &arguments) override;

    // The line of a set: name, state, last run, next backup and the result's text, separated by tabs.
    static QString Line(const TSetHealth &set);
    // One JSON document {"sets": [...]}, one set per line, keys in a fixed order.
    static QString Json(const std::vector<TSetHealth> &sets);
};
