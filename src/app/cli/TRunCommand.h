#pragma once

#include <QString>

// "run SET": one manual run of a set, as the main window's "Backup ausführen" does it.
// Exit code 0 after "Backup beendet", 1 after "Backup mit Warnungen oder Fehlern beendet", 2 after "Backup
// fehlgeschlagen" (the error's text on standard error) or when the set cannot be run at all.
class TRunCommand
{
public:
    static int Execute(const QString &iniPath, const QString &setName, bool yes);
};
