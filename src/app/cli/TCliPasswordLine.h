#pragma once

#include <QString>

// Asks for a password on the terminal without echoing it; empty when standard input is no terminal, so an
// unattended run never waits.
QString ReadPasswordLine(const QString &question);
