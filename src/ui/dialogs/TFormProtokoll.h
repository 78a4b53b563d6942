#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QPlainTextEdit;
class QPrinter;
class QSplitter;
class QToolBar;
class TBackupLog;
class TFileDialogs;
class TUserPrompts;

// "Protokoll": shows the log of the latest run (header pane above, detail pane below) or a log file the
// user opened, and saves and prints what it shows. The detail lines for saving and printing come from
// DetailList, not from the pane; the header lines come from the pane as it is shown (edits included).
class TFormProtokoll : public QDialog
{
    Q_OBJECT
public:
    // Prompts and file dialogs are borrowed and must outlive the window.
    TFormProtokoll(TUserPrompts &prompts, TFileDialogs &fileDialogs, QWidget *parent = nullptr);
    ~TFormProtokoll() override;

    // Follows the writer: its lines appear while a run writes them, and a new run replaces what is shown.
    void AttachLog(TBackupLog *log);
    TBackupLog *AttachedLog() const { return FLog; }
    void SetFileDialogs(TFileDialogs &fileDialogs) { FFileDialogs = &fileDialogs; }

    // The folder where the open and the save dialog start.
    void SetLogFolder(const QString &folder);
    QString LogFolder() const { return FLogFolder; }
    // The current log file, proposed by the save dialog.
    QString LogFileName() const { return FLogFileName; }
    // The file chosen last in the open dialog.
    QString OpenFileName() const { return FOpenFileName; }

    // Replace the panes with a log file's header lines, and with details its detail lines too. A file that
    // cannot be read is reported and the panes keep their content. True when loaded.
    bool LoadLog(const QString &path, bool withDetails);
    // Writes the shown log; an existing file becomes the ".bak" generation. True when written.
    bool SaveLog(const QString &path);
    // Asks for printer and copies, then prints each copy as its own job.
    void PrintLog();

    // Replaces what is shown.
    void ShowLines(const QStringList &header, const QStringList &detail);
    QStringList HeaderLines() const;
    const QStringList &DetailList() const { return FDetailList; }

    // Lets the user choose printer and copies; QPrintDialog without it. False cancels.
    std::function<bool(QPrinter &)> OnPrintSetup;

    void UpdateActions();

    QToolBar *ToolBar1;
    QAction *ActionClose;
    QAction *ActionOpenLog;
    QAction *ActionOpenLogDetails;
    QAction *ActionSaveLog;
    QAction *ActionPrintLog;
    QPlainTextEdit *RichEditHeader;
    QPlainTextEdit *RichEditItems;
    QSplitter *Splitter1;

protected:
    void changeEvent(QEvent *event) override;

private:
    void ActionOpenLogExecute();
    void ActionOpenLogDetailsExecute();
    void ActionSaveLogExecute();
    void FollowLog();

    TUserPrompts &FPrompts;
    TFileDialogs *FFileDialogs;
    TBackupLog *FLog = nullptr;
    std::shared_ptr<int> FAttachment;
    bool FFollowing = false;
    qsizetype FShownHeader = 0;
    qsizetype FShownDetail = 0;
    QString FWriterLogFile;
    QString FLogFolder;
    QString FLogFileName;
    QString FOpenFileName;
    QStringList FDetailList;
};
