#pragma once

class TMainForm;
class TMountTable;

// Opens the backup wizard for the main window's current set, with the window's services, its FTP status window
// and the state of its actions; the main window reads the set again afterwards, also after a cancel.
class TMainWizard
{
public:
    // Mounts tell the wizard which destinations are the roots of drives; may be null.
    static bool Execute(TMainForm &form, const TMountTable *mounts);
};
