/*
 * Runs the restore window. The constructor creates an archive cache in the set's temp folder and a
 * catalogue over it. BuildControls lays out and wires the widgets, and Load fills the archive list
 * and selects row 0, whose current-item signal calls ShowArchive. Search fills the version list
 * from all archives, and PickVersion goes from a version back to its archive with that file
 * checked. Restore turns the checked paths into literal patterns and runs a TRestorer while Pump
 * keeps the window responsive. FRestoring and FCancelRequested are read by UpdateButtons, SetBusy,
 * reject and the progress callback.
 */
#include "ui/restore/TRestoreDlg.h"

#include "engine/restore/TArchiveCache.h"
#include "engine/restore/TArchiveCatalogue.h"
#include "engine/restore/TFileVersions.h"
#include "engine/restore/TRemoteSeries.h"
#include "engine/restore/TRestoreLogNote.h"
#include "platform/EQuarvoError.h"
#include "platform/TUserPrompts.h"
#include "settings/TCustomBackupFile.h"
#include "ui/restore/TRestoreArchiveList.h"
#include "ui/restore/TRestoreContentsTree.h"
#include "ui/restore/TRestoreQuestionBox.h"
#include "ui/restore/TRestoreVersionList.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A checked path as a pattern that matches only itself (the restorer reads shell patterns).
QString Literal(const QString &path)
{
    QString pattern;
    for (const QChar c : path) {
        // Each wildcard character is wrapped in a one-character bracket class, so "a*b?.txt"
        // becomes "a[*]b[?].txt" and matches only that name.
        if (c == u'*' || c == u'?' || c == u'[')
            pattern += u'[' + QString(c) + u']';
        else
            pattern += c;
    }
    return pattern;
}

void Pump()
{
    // Passed as ProcessMessages to the remote series and the restorer. Their long loops call it,
    // so the window repaints and Abbrechen or Escape are handled mid-work.
    QCoreApplication::processEvents();
}

} // namespace

TRestoreDlg::TRestoreDlg(const TCustomBackupFile &set, TRemoteSeries *remote, TUserPrompts &prompts, QWidget *parent)
    : QDialog(parent)
    , FSet(set)
    , FRemote(remote)
    , FPrompts(prompts)
    , FCache(std::make_unique<TArchiveCache>(set.TempDir()))
    , FCatalogue(std::make_unique<TArchiveCatalogue>(set, *FCache, remote))
{
    setObjectName(QStringLiteral("RestoreDlg"));
    setWindowTitle(QStringLiteral("Wiederherstellen"));
    setSizeGripEnabled(true);
    if (FRemote)
        FRemote->ProcessMessages = Pump;
    BuildControls();
    resize(860, 560);
}

TRestoreDlg::~TRestoreDlg()
{
    if (FRemote)
        FRemote->ProcessMessages = [] {};
}

void TRestoreDlg::BuildControls()
{
    auto *splitter = new QSplitter(Qt::Horizontal, this);

    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *archivesLabel = new QLabel(QStringLiteral("&Archive:"), left);
    ListArchives = new TRestoreArchiveList(left);
    archivesLabel->setBuddy(ListArchives);
    leftLayout->addWidget(archivesLabel);
    leftLayout->addWidget(ListArchives);

    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *searchRow = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("&Suchen:"), right);
    EditSearch = new QLineEdit(right);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->setPlaceholderText(QStringLiteral("Dateiname in allen Archiven"));
    EditSearch->setClearButtonEnabled(true);
    searchLabel->setBuddy(EditSearch);
    ButtonSearch = new QPushButton(QStringLiteral("&Finden"), right);
    ButtonSearch->setObjectName(QStringLiteral("ButtonSearch"));
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(EditSearch, 1);
    searchRow->addWidget(ButtonSearch);
    rightLayout->addLayout(searchRow);
    Tabs = new QTabWidget(right);
    TreeContents = new TRestoreContentsTree(Tabs);
    ListVersions = new TRestoreVersionList(Tabs);
    Tabs->addTab(TreeContents, QStringLiteral("&Inhalt"));
    Tabs->addTab(ListVersions, QStringLiteral("Fa&ssungen"));
    rightLayout->addWidget(Tabs, 1);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 5);
    splitter->setChildrenCollapsible(false);
    // Wide enough for the archives' name, date, file count and place side by side.
    splitter->setSizes({ListArchives->minimumWidth(), 480});

    auto *targetBox = new QGroupBox(QStringLiteral("Ziel"), this);
    auto *targetLayout = new QHBoxLayout(targetBox);
    RadioOriginal = new QRadioButton(QStringLiteral("ursprünglicher &Ort"), targetBox);
    RadioOriginal->setObjectName(QStringLiteral("RadioOriginal"));
    RadioFolder = new QRadioButton(QStringLiteral("anderer Or&dner:"), targetBox);
    RadioFolder->setObjectName(QStringLiteral("RadioFolder"));
    RadioOriginal->setChecked(true);
    EditFolder = new QLineEdit(targetBox);
    EditFolder->setObjectName(QStringLiteral("EditFolder"));
    ButtonFolder = new QPushButton(QStringLiteral("D&urchsuchen..."), targetBox);
    ButtonFolder->setObjectName(QStringLiteral("ButtonFolder"));
    targetLayout->addWidget(RadioOriginal);
    targetLayout->addSpacing(12);
    targetLayout->addWidget(RadioFolder);
    targetLayout->addWidget(EditFolder, 1);
    targetLayout->addWidget(ButtonFolder);

    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setTextFormat(Qt::PlainText);
    LabelStatus->setMinimumWidth(100);
    LabelStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);

    auto *buttons = new QHBoxLayout;
    ButtonRestore = new QPushButton(QStringLiteral("&Wiederherstellen"), this);
    ButtonRestore->setObjectName(QStringLiteral("ButtonRestore"));
    ButtonRestore->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonClose = new QPushButton(QStringLiteral("S&chließen"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonHelp = new QPushButton(QStringLiteral("&Hilfe"), this);
    ButtonHelp->setObjectName(QStringLiteral("ButtonHelp"));
    buttons->addWidget(ButtonHelp);
    buttons->addStretch(1);
    buttons->addWidget(ButtonRestore);
    buttons->addWidget(ButtonCancel);
    buttons->addWidget(ButtonClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(targetBox);
    layout->addWidget(LabelStatus);
    layout->addWidget(ProgressBar);
    layout->addLayout(buttons);

    setTabOrder(ListArchives, EditSearch);
    setTabOrder(EditSearch, ButtonSearch);
    setTabOrder(ButtonSearch, Tabs);
    setTabOrder(Tabs, TreeContents);
    setTabOrder(TreeContents, ListVersions);
    setTabOrder(ListVersions, RadioOriginal);
    setTabOrder(RadioOriginal, RadioFolder);
    setTabOrder(RadioFolder, EditFolder);
    setTabOrder(EditFolder, ButtonFolder);
    setTabOrder(ButtonFolder, ButtonRestore);
    setTabOrder(ButtonRestore, ButtonCancel);
    setTabOrder(ButtonCancel, ButtonClose);
    setTabOrder(ButtonClose, ButtonHelp);

    connect(ListArchives, &QTreeWidget::currentItemChanged, this, [this] {
        // ShowArchive runs only for a row that is not shown yet and never during a restore.
        // SelectRow from PickVersion or Load fires this signal synchronously.
        if (!FRestoring && ListArchives->CurrentRow() != FShownRow)
            ShowArchive(ListArchives->CurrentRow());
    });
    // The contents tree emits this on every check change, so the restore button follows what is
    // checked.
    connect(TreeContents, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(EditSearch, &QLineEdit::returnPressed, this, &TRestoreDlg::Search);
    connect(ButtonSearch, &QPushButton::clicked, this, &TRestoreDlg::Search);
    connect(ListVersions, &QTreeWidget::itemActivated, this, [this] { PickVersion(); });
    connect(RadioFolder, &QRadioButton::toggled, this, [this] { UpdateButtons(); });
    connect(EditFolder, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(ButtonFolder, &QPushButton::clicked, this, &TRestoreDlg::ChooseFolder);
    connect(ButtonRestore, &QPushButton::clicked, this, &TRestoreDlg::Restore);
    connect(ButtonCancel, &QPushButton::clicked, this, &TRestoreDlg::CancelRestore);
    // Close goes through the overridden reject, as does Escape, so neither can close the window
    // during a restore.
    connect(ButtonClose, &QPushButton::clicked, this, &TRestoreDlg::reject);
    connect(ButtonHelp, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(HelpTopic);
    });
    UpdateButtons();
}

void TRestoreDlg::UpdateButtons()
{
    const bool folderOk = !RadioFolder->isChecked() || !EditFolder->text().trimmed().isEmpty();
    // Restoring needs an archive that loaded, at least one checked path and, for "anderer Ordner",
    // a non-blank folder. CheckedPaths walks the whole tree on each call.
    ButtonRestore->setEnabled(!FRestoring && FShownRow >= 0 && folderOk && !TreeContents->CheckedPaths().isEmpty());
    ButtonCancel->setEnabled(FRestoring);
    ButtonClose->setEnabled(!FRestoring);
    EditFolder->setEnabled(!FRestoring && RadioFolder->isChecked());
    // The folder field and its browse button are only usable when the folder target is chosen and
    // no restore is running.
    ButtonFolder->setEnabled(!FRestoring && RadioFolder->isChecked());
}

void TRestoreDlg::SetBusy(bool busy)
{
    FRestoring = busy;
    // Navigation and target widgets are locked while busy, so the shown archive and the target
    // cannot change mid-restore. The remaining buttons follow through UpdateButtons.
    for (QWidget *widget :
         std::initializer_list<QWidget *>{ListArchives, EditSearch, ButtonSearch, Tabs, RadioOriginal, RadioFolder})
        widget->setEnabled(!busy);
    UpdateButtons();
}

void TRestoreDlg::Load()
{
    LabelStatus->setText(QStringLiteral("Die Archive werden gelesen..."));
    // The status text is painted before Refresh, which may take long, for example when a remote
    // series is read.
    Pump();
    const auto &archives = FCatalogue->Refresh();
    ListArchives->Fill(archives);
    LabelStatus->setText(
        FCatalogue->RemoteError().isEmpty()
            ? QStringLiteral("%1 Archiv(e)").arg(archives.size())
            : QStringLiteral("Der FTP-Server ist nicht erreichbar: %1").arg(FCatalogue->RemoteError()));
    // Resetting FShownRow makes row 0 differ from the shown row, so SelectRow(0) triggers
    // ShowArchive for the newest archive.
    FShownRow = -1;
    if (!archives.empty())
        ListArchives->SelectRow(0);
    UpdateButtons();
}

void TRestoreDlg::ShowArchive(int row)
{
    const auto &archives = FCatalogue->Archives();
    if (row < 0 || row >= static_cast<int>(archives.size()))
        return;
    const TArchiveInfo &archive = archives[static_cast<std::size_t>(row)];
    // Shown state is cleared before reading. If Contents throws, no archive counts as shown and
    // Restore stays disabled until another row loads.
    FShownRow = -1;
    TreeContents->clear();
    if (archive.IsRemote())
        LabelStatus->setText(QStringLiteral("%1 wird vom Server geholt...").arg(archive.Name));
    Pump();
    try {
        const TArchiveContents &contents = FCatalogue->Contents(archive);
        TreeContents->Fill(contents);
        // The row is rewritten only after Contents succeeded, so it shows what reading found, such
        // as the file count or missing volumes.
        ListArchives->Update(row, archive);
        FShownRow = row;
        // The status reads, for example, "B0001.zip: 42 Datei(en)".
        LabelStatus->setText(QStringLiteral("%1: %2 Datei(en)").arg(archive.Name).arg(contents.FileCount()));
    } catch (const EQuarvoError &e) {
        LabelStatus->setText(e.Message());
    }
    UpdateButtons();
}

void TRestoreDlg::Search()
{
    const QString text = EditSearch->text().trimmed();
    // Blank input leaves the version list and status unchanged.
    if (text.isEmpty())
        return;
    LabelStatus->setText(QStringLiteral("Suche in allen Archiven..."));
    Pump();
    TFileVersions versions(*FCatalogue);
    const auto found = versions.Search(text);
    ListVersions->Fill(found);
    for (int row = 0; row < ListArchives->topLevelItemCount(); ++row)
        ListArchives->Update(row, FCatalogue->Archives()[static_cast<std::size_t>(row)]);
    Tabs->setCurrentWidget(ListVersions);
    LabelStatus->setText(found.empty() ? QStringLiteral("Keine Datei gefunden.")
                                       : QStringLiteral("%1 Fassung(en) gefunden").arg(found.size()));
    if (!found.empty())
        ListVersions->setCurrentItem(ListVersions->topLevelItem(0));
}

void TRestoreDlg::PickVersion()
{
    const TFileVersion *version = ListVersions->CurrentVersion();
    if (!version)
        return;
    const QString path = version->Path;
    const auto &archives = FCatalogue->Archives();
    for (std::size_t row = 0; row < archives.size(); ++row) {
        // A version's first archive and place identify where it is shown. If no archive matches,
        // the file is looked for in the archive already shown.
        if (archives[row].Name == version->Archives.first() && archives[row].Place == version->Places.first()) {
            ListArchives->SelectRow(static_cast<int>(row));
            if (FShownRow != static_cast<int>(row))
                ShowArchive(static_cast<int>(row));
            break;
        }
    }
    // All checks are cleared first, so only the picked file will be restored. If CheckPath finds
    // no such path, nothing stays checked.
    TreeContents->CheckAll(false);
    TreeContents->CheckPath(path);
    Tabs->setCurrentWidget(TreeContents);
    UpdateButtons();
}

void TRestoreDlg::ChooseFolder()
{
    std::optional<QString> folder;
    // A SelectFolder hook returning nullopt means cancelled. An empty result from QFileDialog also
    // counts as cancelled.
    if (SelectFolder) {
        folder = SelectFolder(this);
    } else {
        const QString chosen =
            QFileDialog::getExistingDirectory(this, QStringLiteral("Zielordner wählen"), EditFolder->text());
        if (!chosen.isEmpty())
            folder = chosen;
    }
    if (folder) {
        EditFolder->setText(QDir::toNativeSeparators(*folder));
        // Checking the radio button fires toggled, which re-enables the folder field and rechecks
        // the restore button.
        RadioFolder->setChecked(true);
    }
}

void TRestoreDlg::Restore()
{
    if (FRestoring || FShownRow < 0)
        return;
    const TArchiveInfo archive = FCatalogue->Archives()[static_cast<std::size_t>(FShownRow)];
    TRestoreRequest request;
    for (const QString &path : TreeContents->CheckedPaths())
        request.Patterns.append(Literal(path));
    // Nothing checked means nothing to restore and no busy state is entered.
    if (request.Patterns.isEmpty())
        return;
    if (RadioFolder->isChecked())
        request.TargetFolder = QDir(EditFolder->text().trimmed()).absolutePath();
    request.ArchiveName = archive.Name;
    request.Password = FSet.Password();
    TRestoreQuestionBox box(this);
    // The question box is used unless a test has set Questions.
    TRestoreQuestions &questions = Questions ? *Questions : box;

    FCancelRequested = false;
    SetBusy(true);
    ProgressBar->setValue(0);
    TRestorer restorer;
    restorer.OnFile = [this](const QString &path) { LabelStatus->setText(path); };
    restorer.OnProgress = [this](qint64 done, qint64 total) {
        // The arithmetic stays in qint64, e.g. 3 GB of 6 GB gives 50. A false return, once
        // Abbrechen or Escape set FCancelRequested, asks the restorer to stop.
        ProgressBar->setValue(total > 0 ? static_cast<int>(done * 100 / total) : 0);
        return !FCancelRequested;
    };
    restorer.ProcessMessages = Pump;
    try {
        request.ArchivePath = FCatalogue->LocalFile(archive);
        // Contents is called again here, and LocalFile runs first, so a remote archive is
        // available on disk before the run.
        FLastResult = restorer.Run(FCatalogue->Contents(archive), request, questions);
    } catch (const EQuarvoError &e) {
        // On an error the controls are unlocked before the message box. FLastResult keeps the
        // previous run's result.
        SetBusy(false);
        LabelStatus->setText(QString());
        FPrompts.Error(e.Message(), HelpTopic);
        return;
    }
    SetBusy(false);
    // A cancelled run leaves the bar where it stopped; otherwise it is set to full.
    ProgressBar->setValue(FLastResult.Cancelled ? ProgressBar->value() : 100);
    const QString summary = TRestoreLogNote::Summary(FLastResult);
    LabelStatus->setText(summary);
    if (LogFile) {
        const QString where = request.TargetFolder.isEmpty() ? QStringLiteral("an den ursprünglichen Ort")
                                                             : QStringLiteral("nach ") + request.TargetFolder;
        // The log line starts with the current timestamp and a space, then the archive with its
        // place in brackets and the target, as in "nach <folder>".
        TRestoreLogNote::Append(
            LogFile(), TRestoreLogNote::Lines(
                           DateTime::FormatTimestamp(DateTime::FromQDateTime(QDateTime::currentDateTime())) + u' ',
                           QStringLiteral("%1 (%2)").arg(archive.Name, archive.Place), where, FLastResult));
    }
    QString text = summary + u'.';
    if (FLastResult.Cancelled)
        text.prepend(QStringLiteral("Abgebrochen. "));
    // At most 20 problems are listed. With 25 problems, 20 are shown followed by the pointer to
    // the log.
    const QStringList problems = FLastResult.Problems.mid(0, 20);
    if (!problems.isEmpty())
        text += u"\n\n" + problems.join(u'\n');
    if (FLastResult.Problems.size() > problems.size())
        text += QStringLiteral("\n... (siehe Protokoll)");
    // Any failed file turns the report into a warning; otherwise it is an information message.
    if (FLastResult.Failed > 0)
        FPrompts.Warning(text, HelpTopic);
    else
        FPrompts.Information(text, HelpTopic);
}

void TRestoreDlg::reject()
{
    // During a restore, closing only requests cancellation. The window stays open until the run
    // returns.
    if (FRestoring) {
        FCancelRequested = true;
        return;
    }
    QDialog::reject();
}

void TRestoreDlg::ExecuteForSet(QWidget *parent, const TCustomBackupFile &set, TRemoteSeries *remote,
                                TUserPrompts &prompts, const std::function<void(TRestoreDlg &)> &prepare,
                                const std::function<int(TRestoreDlg &)> &exec)
{
    TRestoreDlg dialog(set, remote, prompts, parent);
    // prepare runs before show and Load, so test hooks such as Questions or SelectFolder are in
    // place before any work.
    if (prepare)
        prepare(dialog);
    dialog.show();
    // The window is shown before Load so that Load's status text and pumped events are visible
    // while the archives are read.
    dialog.Load();
    // A test's exec hook replaces the modal loop, and its return value is not used.
    if (exec)
        exec(dialog);
    else
        dialog.exec();
}
