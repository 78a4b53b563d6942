#pragma once

#include <QObject>

class TMainForm;

// The main window's actions that open windows of their own: schedule, password, log viewer, about box, web
// page, version-1 import, FTP settings and file manager, and the wizard. Kept apart from the window so that
// each window's wiring stays in one place.
class TMainDialogActions final : public QObject
{
    Q_OBJECT
public:
    explicit TMainDialogActions(TMainForm &form);

    void ActionSetIntervalExecute();
    void ActionPasswordExecute();
    void ActionShowLogExecute();
    void Info1Click();
    void ActionWWWInfoExecute();
    void ActionImportRegistryExecute();
    void ActionFTPPropertiesExecute();
    void ActionFTPDownloadExecute();
    void ActionWizardExecute();

    // The settings file moved or was bound: windows that start in its folder follow.
    void SettingsChanged();

private:
    TMainForm &FForm;
};
