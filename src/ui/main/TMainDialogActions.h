#pragma once

#include "settings/TRegistrySave.h"

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

class QDialog;
class TFileDialogs;
class TFormProtokoll;
class TFTPClient;
class TFTPStatusDlg;
class TMainForm;
class TRemoteCopyFTP;
class TRemoteSeriesFTP;
class TRemoteSeries;
class TRestoreDlg;
class TRemoteCopyRclone;
class TRemoteCopyBySet;

// The main window's actions that open windows of their own: schedule, password, log viewer, about box, web
// page, version-1 import, FTP settings and file manager, and the wizard. Kept apart from the window so that
// each window's wiring stays in one place.
class TMainDialogActions final : public QObject
{
    Q_OBJECT
public:
    explicit TMainDialogActions(TMainForm &form);
    ~TMainDialogActions() override;

    // Once the run exists: FTP sets go through the program's client and its status window.
    void AttachRun();
    // Before the run goes: nothing may point into it any more.
    void DetachRun();

    void ActionSetIntervalExecute();
    void ActionPasswordExecute();
    void ActionExcludeExecute();
    void ActionCommandsExecute();
    void ActionShowLogExecute();
    void Info1Click();
    void ActionWWWInfoExecute();
    void ActionImportRegistryExecute();
    void ActionFTPPropertiesExecute();
    void ActionCloudPropertiesExecute();
    void ActionFTPDownloadExecute();
    void ActionRestoreExecute();
    void ActionWizardExecute();

    // The settings file moved or was bound: windows that start in its folder follow.
    void SettingsChanged();

    // Prepares the window "Wiederherstellen" before it opens; tests answer its questions here.
    std::function<void(TRestoreDlg &)> PrepareRestore;

    // How the dialogs are shown, files chosen and the web page opened; tests answer them.
    // Without them: QDialog::exec, QFileDialog and QDesktopServices.
    std::function<int(QDialog &)> ExecDialog;
    std::function<bool(const QUrl &)> OpenUrl;
    void SetFileDialogs(TFileDialogs &dialogs);

    // The log viewer, which follows the runs from start-up on.
    TFormProtokoll &LogForm();
    // The program's FTP client (IdFTP1) and its status window.
    TFTPClient &IdFTP1() const { return *FClient; }
    TFTPStatusDlg &FTPStatus() const { return *FStatus; }

private:
    int Exec(QDialog &dialog);
    void ShowHelp(int topic);

    TMainForm &FForm;
    std::unique_ptr<TFileDialogs> FOwnFileDialogs;
    TFileDialogs *FFileDialogs = nullptr;
    TFormProtokoll *FLogForm = nullptr;
    TRegistrySave FRegistry;
    std::unique_ptr<TFTPClient> FClient;
    TFTPStatusDlg *FStatus = nullptr;
    std::unique_ptr<TRemoteCopyFTP> FRemote;
    std::unique_ptr<TRemoteSeriesFTP> FRemoteSeries;
    std::unique_ptr<TRemoteSeries> FCloudSeries;
    std::unique_ptr<TRemoteSeries> FSeriesBySet;
    std::unique_ptr<TRemoteCopyRclone> FCloud;
    std::unique_ptr<TRemoteCopyBySet> FRemoteBySet;
};
