#pragma once

#include "ftp/TFTPListEntry.h"

#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QPushButton;
class QTreeWidgetItem;
class TCustomBackupFile;
class TFTPClient;
class TFTPFileList;
class TFTPStatusDlg;
class TUserPrompts;

// The modal window "FTP-Download": lists the remote directory of a set and downloads, uploads and deletes files
// there. Every step is reported in the FTP status window; closing always leaves the client disconnected.
class TFTPDownloadDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpTopic = 259;
    enum TSortColumn { ColName = 0, ColSize = 1, ColDate = 2, ColOwner = 3, ColGroup = 4, ColAttr = 5 };

    // Prompts and status window are borrowed and must outlive the window.
    TFTPDownloadDlg(TUserPrompts &prompts, TFTPStatusDlg &status, QWidget *parent = nullptr);
    ~TFTPDownloadDlg() override;

    QString Directory() const { return FDirectory; }
    void SetDirectory(const QString &directory) { FDirectory = directory; }
    // Remembers the client and attaches the status window to it.
    void SetClient(TFTPClient &client);

    void UpdateButtons();
    void RefreshListing();
    const TFTPListEntry *FindEntry(const QString &name) const;

    void ButtonConnectClick();
    void ActionDownloadExecute();
    void ActionUploadExecute();
    void ActionDeleteExecute();
    void UploadDroppedFile(const QString &path);
    void OpenFocusedRow();
    void Cancel();
    void SortBy(int column);

    // The size column's text: "1 KB" below 1024 bytes, else whole kilobytes with thousands separators.
    static QString SizeText(qint64 size);
    // A name from the server that is safe to use as a file name in a local folder.
    static bool IsPlainFileName(const QString &name);

    // The folder and file dialogs; QFileDialog without them. Empty results mean the user cancelled.
    std::function<std::optional<QString>(QWidget *, const QString &title)> SelectFolder;
    std::function<QStringList(QWidget *, const QString &filter)> SelectFiles;
    std::function<void(int)> OnHelp;

    // ActionFTPDownload: opens the window for the current set on the program's client.
    static void ExecuteForSet(QWidget *parent, TCustomBackupFile &set, TFTPClient &client, TUserPrompts &prompts,
                              TFTPStatusDlg &status, const std::function<void(TFTPDownloadDlg &)> &prepare = {},
                              const std::function<int(TFTPDownloadDlg &)> &exec = {});

    QPushButton *ButtonConnect;
    QPushButton *ButtonClose;
    QPushButton *ButtonCancel;
    QPushButton *ButtonHelp;
    QPushButton *ButtonDownload;
    QPushButton *ButtonUpload;
    QPushButton *ButtonDelete;
    QAction *ActionDownload;
    QAction *ActionUpload;
    QAction *ActionDelete;
    QLabel *LabelDirectory;
    TFTPFileList *ListViewExt1;

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class TBusyFrame;
    friend class TBusyFrame;

    bool IsConnected() const;
    bool IsDirectoryRow(const QTreeWidgetItem *item) const;
    QList<QTreeWidgetItem *> SelectedRows() const;
    void AddRow(const TFTPListEntry &entry);
    void RefreshAfterChange();
    void CloseWindow();

    TUserPrompts &FPrompts;
    TFTPStatusDlg &FStatus;
    TFTPClient *FClient = nullptr;
    QString FDirectory;
    int FBusy = 0;
    bool FCloseRequested = false;
    bool FRouted = false;
};
