/*
 * Shows a backup run's log in a dialog with two fixed-width panes, header above and details below,
 * and lets the user open, save and print logs. AttachLog hooks the writer's change callback, and
 * FollowLog then mirrors the writer's lines into the panes, either appending new ones or refilling
 * both. LoadLog and ShowLines put a file on screen instead and stop following until the writer is
 * empty again. Saving and printing take the header from the pane and the details from FDetailList.
 * Log files are Windows1252 text whose lines start with an 'H' or 'B' prefix.
 */
#include "ui/dialogs/TFormProtokoll.h"

#include "engine/TBackupLog.h"
#include "platform/TUserPrompts.h"
#include "platform/Windows1252.h"
#include "ui/common/TFileDialogs.h"
#include "ui/dialogs/TLogPrinter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSplitter>
#include <QStyle>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString OpenFilter =
    QStringLiteral("Protokolle (*.log)|*.log|Backup Protokolle (*.bak)|*.bak|Alle Dateien (*.*)|*.*");
const QString SaveFilter = QStringLiteral("Protokolle (*.log)|*.log");

// An empty pane gives an empty list, not one empty line, so an empty pane counts as zero lines.
QStringList PaneLines(const QPlainTextEdit *pane)
{
    const QString text = pane->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// Replaces the whole pane text; joining with '\n' makes one text block per line, which is the
// split PaneLines undoes.
void FillPane(QPlainTextEdit *pane, const QStringList &lines)
{
    pane->setPlainText(lines.join(u'\n'));
}

} // namespace

TFormProtokoll::TFormProtokoll(TUserPrompts &prompts, TFileDialogs &fileDialogs, QWidget *parent)
    : QDialog(parent)
    , FPrompts(prompts)
    , FFileDialogs(&fileDialogs)
{
    setWindowTitle(QStringLiteral("Protokoll"));
    setSizeGripEnabled(true);
    resize(820, 640);

    auto action = [this](const QString &caption, const QString &hint, QStyle::StandardPixmap icon) {
        auto *a = new QAction(style()->standardIcon(icon), caption, this);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    ActionClose =
        action(QStringLiteral("S&chließen"), QStringLiteral("Fenster schließen"), QStyle::SP_DialogCloseButton);
    // Escape closes through this action; WindowShortcut plus the addAction call below make the key
    // work anywhere in the dialog, not only over the toolbar.
    ActionClose->setShortcut(QKeySequence(Qt::Key_Escape));
    ActionClose->setShortcutContext(Qt::WindowShortcut);
    ActionOpenLog =
        action(QStringLiteral("Protokoll &öffnen"), QStringLiteral("Protokoll öffnen"), QStyle::SP_DialogOpenButton);
    ActionOpenLogDetails = action(QStringLiteral("Protokoll&details öffnen"), QStringLiteral("Protokolldetails öffnen"),
                                  QStyle::SP_FileDialogDetailedView);
    ActionSaveLog = action(QStringLiteral("Protokoll &speichern"), QStringLiteral("Protokoll speichern"),
                           QStyle::SP_DialogSaveButton);
    ActionPrintLog = action(QStringLiteral("Protokoll drucken"), QStringLiteral("Protokoll drucken"),
                            QStyle::SP_FileDialogContentsView);
    // A print icon from the desktop theme, where one exists, takes the place of the style icon
    // chosen above.
    if (const QIcon printer = QIcon::fromTheme(QStringLiteral("document-print")); !printer.isNull())
        ActionPrintLog->setIcon(printer);
    addAction(ActionClose);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->addAction(ActionClose);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActionOpenLog);
    ToolBar1->addAction(ActionOpenLogDetails);
    ToolBar1->addAction(ActionSaveLog);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActionPrintLog);

    // The typewriter style hint makes a system without Courier New fall back to another
    // fixed-width font, so the log's columns still line up.
    QFont font(QStringLiteral("Courier New"), 8);
    font.setStyleHint(QFont::TypeWriter);
    RichEditHeader = new QPlainTextEdit(this);
    RichEditItems = new QPlainTextEdit(this);
    for (QPlainTextEdit *pane : {RichEditHeader, RichEditItems}) {
        pane->setFont(font);
        pane->setLineWrapMode(QPlainTextEdit::NoWrap);
        pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    RichEditHeader->setObjectName(QStringLiteral("RichEditHeader"));
    RichEditItems->setObjectName(QStringLiteral("RichEditItems"));

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->addWidget(RichEditHeader);
    Splitter1->addWidget(RichEditItems);
    // Neither pane can be dragged down to nothing; the sizes below are the starting pixel heights
    // of header and details.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setSizes({290, 300});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Splitter1, 1);

    connect(ActionClose, &QAction::triggered, this, &QDialog::reject);
    connect(ActionOpenLog, &QAction::triggered, this, &TFormProtokoll::ActionOpenLogExecute);
    connect(ActionOpenLogDetails, &QAction::triggered, this, &TFormProtokoll::ActionOpenLogDetailsExecute);
    connect(ActionSaveLog, &QAction::triggered, this, &TFormProtokoll::ActionSaveLogExecute);
    connect(ActionPrintLog, &QAction::triggered, this, [this] {
        PrintLog();
        UpdateActions();
    });
    UpdateActions();
}

TFormProtokoll::~TFormProtokoll() = default;

void TFormProtokoll::AttachLog(TBackupLog *log)
{
    // Writer and window may end in either order, so neither touches the other on its way out: the writer's
    // handler checks a token that only the window's latest attachment holds.
    FAttachment = std::make_shared<int>(0);
    // A new token is made even for a null log, so the handler left on an earlier writer finds its
    // weak pointer expired and no longer updates this window.
    FLog = log;
    if (!FLog)
        return;
    // The handler holds only a weak pointer, so after a new attachment or the window's destruction
    // the call does nothing.
    FLog->OnChange = [this, attachment = std::weak_ptr<int>(FAttachment)] {
        if (!attachment.expired())
            FollowLog();
    };
    // The -1 makes the first FollowLog refill both panes instead of appending.
    FFollowing = true;
    FShownHeader = -1;
    FollowLog();
}

// Runs only with FLog set: AttachLog calls it after its null check, and the writer's handler
// exists only for a non-null log.
void TFormProtokoll::FollowLog()
{
    const QStringList &header = FLog->HeaderLines();
    const QStringList &detail = FLog->DetailLines();

    if (FLog->LogFileName() != FWriterLogFile) {
        // A new log file: the save dialog proposes it, and the open dialog starts in its folder.
        FWriterLogFile = FLog->LogFileName();
        if (!FWriterLogFile.isEmpty()) {
            FLogFileName = FWriterLogFile;
            // The writer's own folder is used when it names one; otherwise the log file's folder,
            // e.g. "/b/run.log" gives "/b".
            FLogFolder = FLog->LogFolder().isEmpty() ? QFileInfo(FWriterLogFile).absolutePath()
                                                     : QDir::cleanPath(FLog->LogFolder());
        }
    }
    // A file opened in the window stays until a new run clears the writer.
    if (!FFollowing) {
        // Empty header and detail lists are the only signal to resume; FShownHeader -1 then forces
        // a full refill below.
        if (!header.isEmpty() || !detail.isEmpty())
            return;
        FFollowing = true;
        FShownHeader = -1;
    }

    // The writer replaces a pane's last line with an error text when a write fails; that, a cleared writer,
    // or a first look shows everything anew, all else only appends.
    const bool appendOnly =
        FShownHeader >= 0 && header.size() >= FShownHeader && detail.size() >= FShownDetail &&
        FLog->DetailList().size() >= FDetailList.size() &&
        (FShownHeader == 0 || header.at(FShownHeader - 1) == PaneLines(RichEditHeader).last()) &&
        (FShownDetail == 0 || detail.at(FShownDetail - 1) == RichEditItems->document()->lastBlock().text());
    if (!appendOnly) {
        FillPane(RichEditHeader, header);
        FillPane(RichEditItems, detail);
        // FDetailList follows the writer's DetailList, which is kept apart from the detail pane's
        // lines; the append branch only adds its new tail.
        FDetailList = FLog->DetailList();
    } else {
        for (qsizetype i = FShownHeader; i < header.size(); ++i)
            RichEditHeader->appendPlainText(header.at(i));
        for (qsizetype i = FShownDetail; i < detail.size(); ++i)
            RichEditItems->appendPlainText(detail.at(i));
        for (qsizetype i = FDetailList.size(); i < FLog->DetailList().size(); ++i)
            FDetailList.append(FLog->DetailList().at(i));
    }
    FShownHeader = header.size();
    FShownDetail = detail.size();
}

void TFormProtokoll::SetLogFolder(const QString &folder)
{
    FLogFolder = folder;
}

// Makes the given details the source for saving and printing, and stops following the writer.
void TFormProtokoll::ShowLines(const QStringList &header, const QStringList &detail)
{
    FillPane(RichEditHeader, header);
    FillPane(RichEditItems, detail);
    FDetailList = detail;
    FFollowing = false;
}

QStringList TFormProtokoll::HeaderLines() const
{
    return PaneLines(RichEditHeader);
}

// Reads the whole file and sorts its lines by their first character: lines starting with 'H' go to
// the header, and all others, empty ones included, go to the details when they are wanted. The
// first character is dropped in both cases.
bool TFormProtokoll::LoadLog(const QString &path, bool withDetails)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        FPrompts.Error(QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        FPrompts.Error(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(path, file.errorString()));
        return false;
    }
    // Example: "Hx\r\nBy\r\n" splits into "Hx\r", "By\r" and ""; the empty last entry is removed
    // below and the '\r' is cut in the loop, which gives header "x" and detail "y".
    QStringList lines = Windows1252::Decode(bytes).split(u'\n');
    // The line break after the last line ends it and starts none.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    QStringList header;
    QStringList detail;
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty() && line.at(0) == u'H')
            header.append(line.mid(1));
        else if (withDetails)
            detail.append(line.mid(1));
    }
    ShowLines(header, detail);
    return true;
}

bool TFormProtokoll::SaveLog(const QString &path)
{
    const QFileInfo info(path);
    // Backup name: "run.log" gives "run.bak", "a.b.log" gives "a.b.bak" (only the last suffix is
    // replaced), and "run" gives "run.bak".
    const QString backup = info.dir().filePath((info.suffix().isEmpty() ? info.fileName() : info.completeBaseName()) +
                                               QStringLiteral(".bak"));
    // Saving onto the ".bak" itself must not delete the file it is about to replace.
    if (info.exists() && QFileInfo(backup).absoluteFilePath() != info.absoluteFilePath()) {
        // An older .bak is removed first so the rename has a free target; if the rename still
        // fails, nothing is written and the user is told.
        QFile::remove(backup);
        if (!QFile::rename(path, backup)) {
            FPrompts.Error(QStringLiteral("In %1 kann nicht geschrieben werden").arg(path));
            return false;
        }
    }

    QString text;
    for (const QString &line : HeaderLines())
        text += u'H' + line + QStringLiteral("\r\n");
    for (const QString &line : std::as_const(FDetailList))
        text += u'B' + line + QStringLiteral("\r\n");
    const QByteArray bytes = Windows1252::Encode(text);

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no half-written log at the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        FPrompts.Error(QStringLiteral("In %1 kann nicht geschrieben werden").arg(path) + QStringLiteral(": ") +
                       file.errorString());
        return false;
    }
    // Only a save that succeeded makes this the file the next save dialog proposes.
    FLogFileName = path;
    return true;
}

// OnPrintSetup, when set, takes the place of QPrintDialog; a false result or a cancelled dialog
// leaves without printing.
void TFormProtokoll::PrintLog()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Protokoll"));
    bool accepted = false;
    if (OnPrintSetup) {
        accepted = OnPrintSetup(printer);
    } else {
        QPrintDialog dialog(&printer, this);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return;

    // Copies are printed as separate jobs of one copy each: 3 copies chosen in the dialog give
    // three jobs. A count below 1 still prints once.
    const int copies = std::max(1, printer.copyCount());
    printer.setCopyCount(1);
    const QStringList header = HeaderLines();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    for (int copy = 0; copy < copies; ++copy) {
        printer.setDocName(QStringLiteral("Protokoll"));
        TLogPrinter job(RichEditItems->font());
        // The first failing job is aborted and ends the loop; its error text is shown only after
        // the wait cursor is restored.
        if (!job.Print(printer, header, FDetailList, &error)) {
            printer.abort();
            break;
        }
    }
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty())
        FPrompts.Error(error);
}

void TFormProtokoll::UpdateActions()
{
    ActionOpenLogDetails->setEnabled(!FOpenFileName.isEmpty());
}

void TFormProtokoll::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        UpdateActions();
}

void TFormProtokoll::ActionOpenLogExecute()
{
    // The open dialog starts in the folder of the file opened last, or in the log folder when no
    // file has been opened yet.
    const QString folder = FOpenFileName.isEmpty() ? FLogFolder : QFileInfo(FOpenFileName).absolutePath();
    const QString name = FFileDialogs->OpenFileName(this, folder, OpenFilter);
    if (!name.isEmpty()) {
        FOpenFileName = name;
        // Only header lines are loaded here; the details action reloads the same file with its
        // detail lines, and it is enabled only once a file has been chosen.
        LoadLog(name, false);
    }
    UpdateActions();
}

void TFormProtokoll::ActionOpenLogDetailsExecute()
{
    if (!FOpenFileName.isEmpty())
        LoadLog(FOpenFileName, true);
    UpdateActions();
}

void TFormProtokoll::ActionSaveLogExecute()
{
    // Proposes the current log file, or only the folder when no log file is known yet.
    const QString proposed = FLogFileName.isEmpty() ? FLogFolder : FLogFileName;
    const QString name = FFileDialogs->SaveFileName(this, proposed, SaveFilter, QStringLiteral("log"));
    if (!name.isEmpty())
        SaveLog(name);
    UpdateActions();
}
