/*
 * Presents the top-level rows of a TListViewExt as a string list of paths and fills each row's
 * icon, type and size columns from the file system. Sizes are computed on the GUI thread: a
 * TSizeThread asks for SizeStep through a blocking queued connection, and each step sizes the
 * first row that still shows UnknownSize. FFilling marks the object's own writes, so itemChanged
 * reacts only to user edits of the path. Stopped jobs wait in FStoppedJobs and are deleted only
 * once no request of theirs is pending.
 */
#include "ui/common/TListViewStrings.h"

#include "platform/NumberFormat.h"
#include "ui/common/TListViewExt.h"
#include "ui/main/TSizeThread.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTreeWidgetItem>

namespace {
constexpr int PathColumn = 0;
constexpr int TypeColumn = 1;
constexpr int SizeColumn = 2;

QString TypeName(const QFileInfo &info)
{
    static const QMimeDatabase mimes;
    const QMimeType type = info.isDir() ? mimes.mimeTypeForName(QStringLiteral("inode/directory"))
                                        : mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    QString comment = type.comment();
    if (comment.isEmpty())
        comment = info.isDir() ? QStringLiteral("Dateiordner") : QStringLiteral("Datei");
    return comment;
}
} // namespace

TListViewStrings::TListViewStrings(QObject *parent)
    : QObject(parent)
{}

TListViewStrings::~TListViewStrings()
{
    // StopJob moves any running job into FStoppedJobs, so the loop below waits for every job.
    StopJob();
    // Every stopped job either waits for a step of ours or has ended; dropping our pending step
    // requests releases the waiting ones.
    for (TSizeThread *job : FStoppedJobs) {
        // After each 10 ms wait, the meta-calls posted to this object are removed, which releases
        // a job blocked in its queued emit.
        while (!job->wait(10))
            QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        delete job;
    }
}

void TListViewStrings::SetListView(TListViewExt *view)
{
    if (FListView)
        disconnect(FListView, nullptr, this, nullptr);
    FListView = view;
    if (!view)
        return;
    connect(view, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // Only edits of the path column count, and none made while FFilling marks this object's
        // own writes.
        if (column != PathColumn || FFilling)
            return;
        FillRow(item);
        if (!EventsHeld())
            Q_EMIT Changed();
    });
    connect(view, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!EventsHeld())
            Q_EMIT Changed();
    });
}

int TListViewStrings::Count() const
{
    return FListView ? FListView->topLevelItemCount() : 0;
}

QString TListViewStrings::Get(int index) const
{
    const QTreeWidgetItem *item = FListView ? FListView->topLevelItem(index) : nullptr;
    return item != nullptr ? item->text(PathColumn) : QString();
}

QStringList TListViewStrings::Strings() const
{
    QStringList result;
    for (int i = 0; i < Count(); ++i)
        result << Get(i);
    return result;
}

int TListViewStrings::IndexOf(const QString &text, Qt::CaseSensitivity cs) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Get(i).compare(text, cs) == 0)
            return i;
    }
    return -1;
}

QTreeWidgetItem *TListViewStrings::AppendRow(const QString &text)
{
    if (!FListView)
        return nullptr;
    auto *item = new QTreeWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // FFilling keeps any itemChanged from the row's own setup from running FillRow; FillRow runs
    // once below.
    FFilling = true;
    item->setText(PathColumn, text);
    FListView->addTopLevelItem(item);
    FFilling = false;
    FillRow(item);
    if (!EventsHeld())
        Q_EMIT Changed();
    return item;
}

void TListViewStrings::Put(int index, const QString &text)
{
    // Put deletes the old row and appends the text, so the new row need not end up at index.
    if (FListView && index >= 0 && index < Count()) {
        ++FBulk;
        delete FListView->topLevelItem(index);
        --FBulk;
    }
    AppendRow(text);
}

void TListViewStrings::Add(const QString &text)
{
    AppendRow(text);
}

void TListViewStrings::Insert(int index, const QString &text)
{
    (void)index; // the view sorts the row into place by its text
    AppendRow(text);
}

void TListViewStrings::Delete(int index)
{
    if (!FListView || index < 0 || index >= Count())
        return;
    ++FBulk;
    delete FListView->topLevelItem(index);
    --FBulk;
    Q_EMIT Changed();
}

void TListViewStrings::Clear()
{
    if (!FListView)
        return;
    // With KeepEvents the whole clear is one bulk edit; without it, Changed may be sent once for
    // each removed row.
    if (KeepEvents)
        ++FBulk;
    while (FListView->topLevelItemCount() > 0) {
        delete FListView->topLevelItem(FListView->topLevelItemCount() - 1);
        if (!EventsHeld())
            Q_EMIT Changed();
    }
    if (KeepEvents)
        --FBulk;
}

void TListViewStrings::Assign(const QStringList &strings)
{
    // With KeepEvents, one FBulk raise covers both Clear and all the appends.
    if (KeepEvents)
        ++FBulk;
    Clear();
    for (const QString &text : strings)
        AppendRow(text);
    if (KeepEvents)
        --FBulk;
}

void TListViewStrings::FillRow(QTreeWidgetItem *row)
{
    if (row == nullptr)
        return;
    const QString path = row->text(PathColumn);
    const QFileInfo info(path);
    FFilling = true;
    // An empty or missing path clears the icon, type and size. An existing path shows UnknownSize
    // until a size step replaces it.
    if (!path.isEmpty() && info.exists()) {
        static const QFileIconProvider icons;
        row->setIcon(PathColumn, icons.icon(info));
        row->setText(TypeColumn, TypeName(info));
        row->setText(SizeColumn, UnknownSize());
    } else {
        row->setIcon(PathColumn, QIcon());
        row->setText(TypeColumn, QString());
        row->setText(SizeColumn, QString());
    }
    row->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    FFilling = false;
    // A new UnknownSize row gives a paused job work again, but only while sizes are shown.
    if (FSizeJob != nullptr && FSizeJob->Paused() && FShowSize)
        FSizeJob->Resume();
}

void TListViewStrings::RefreshRows()
{
    for (int i = 0; i < Count(); ++i)
        FillRow(FListView->topLevelItem(i));
}

void TListViewStrings::SetExclude(const QStringList &masks)
{
    // New masks refill every row, which resets the sizes to UnknownSize so they are computed again
    // under those masks.
    if (masks == FExclude.Masks())
        return;
    FExclude = TExcludeMasks(masks);
    if (FListView)
        RefreshRows();
}

void TListViewStrings::SetShowSize(bool on)
{
    FShowSize = on;
    if (on && FSizeJob == nullptr) {
        FSizeJob = new TSizeThread;
        // BlockingQueuedConnection makes the job wait until SizeStep has run on this object's
        // thread, so every access to the view happens there.
        connect(FSizeJob, &TSizeThread::StepRequested, this, &TListViewStrings::SizeStep, Qt::BlockingQueuedConnection);
        FSizeJob->start(QThread::IdlePriority);
    }
    if (FSizeJob != nullptr) {
        if (FListView && on)
            FSizeJob->Resume();
        else
            FSizeJob->Pause();
    }
    if (!on)
        StopJob();
}

void TListViewStrings::StopJob()
{
    if (FSizeJob == nullptr)
        return;
    TSizeThread *job = FSizeJob;
    // FSizeJob is cleared before Stop, so a step running now sees job != FSizeJob and abandons its
    // row.
    FSizeJob = nullptr;
    job->Stop();
    // Never wait here: this may run inside the very step the job waits for. The job ends once that step
    // has returned and is collected later.
    FStoppedJobs.push_back(job);
    // Queued, so reaping runs from the event loop after finished, and only outside a step.
    connect(
        job, &QThread::finished, this,
        [this] {
            if (!FInStep)
                ReapStoppedJobs();
        },
        Qt::QueuedConnection);
    if (!FInStep)
        ReapStoppedJobs();
}

void TListViewStrings::ReapStoppedJobs()
{
    for (auto it = FStoppedJobs.begin(); it != FStoppedJobs.end();) {
        TSizeThread *job = *it;
        // Outside a step no job waits for us except through a queued request, which dropping releases.
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        if (job->wait(10)) {
            delete job;
            it = FStoppedJobs.erase(it);
        } else {
            ++it;
        }
    }
}

void TListViewStrings::SizeStep()
{
    // processEvents can deliver another step request while one runs; the nested call returns at
    // once, which releases that job's emit.
    if (FInStep)
        return;
    FInStep = true;
    TSizeThread *job = FSizeJob;
    // Events are processed first, so removals, edits and a StopJob that are already queued apply
    // before a row is chosen.
    QCoreApplication::processEvents();
    auto finish = [this] {
        FInStep = false;
        if (!FStoppedJobs.empty())
            ReapStoppedJobs();
    };
    if (job == nullptr || job != FSizeJob) {
        finish();
        return;
    }
    if (!FListView || Count() == 0) {
        job->Pause();
        finish();
        return;
    }
    QTreeWidgetItem *row = nullptr;
    for (int i = 0; i < Count(); ++i) {
        QTreeWidgetItem *item = FListView->topLevelItem(i);
        if (item->text(SizeColumn) == UnknownSize()) {
            row = item;
            break;
        }
    }
    if (row == nullptr) {
        job->Pause();
        finish();
        return;
    }
    if (FShowSize) {
        const QString text = row->text(PathColumn);
        // The row may go while the UI works between entries; only its identity and text are compared.
        const QPersistentModelIndex where = FListView->indexFromItem(row);
        // DirectorySize polls this between entries. Pausing, stopping or replacing the job cuts
        // the sizing short, and the partial sum is discarded.
        auto interrupted = [this, job] { return job != FSizeJob || job->Paused() || job->Stopping(); };
        const double bytes = DirectorySize(text, IncludeSubDirs, interrupted, FExclude);
        if (interrupted() || !FListView || !where.isValid()) {
            finish();
            return;
        }
        row = FListView->itemFromIndex(where);
        // The row found again must still carry the same path; an edited row has already been reset
        // to UnknownSize by FillRow.
        if (row == nullptr || row->text(PathColumn) != text) {
            finish();
            return;
        }
        FFilling = true;
        row->setText(SizeColumn, FormatSize(bytes));
        FFilling = false;
        // The job pauses after the last row, and a later FillRow resumes it.
        const bool last = FListView->indexOfTopLevelItem(row) == Count() - 1;
        if (last)
            job->Pause();
    } else {
        job->Pause();
    }
    QCoreApplication::processEvents();
    finish();
}

QString TListViewStrings::FormatSize(double bytes)
{
    constexpr double KB = 1024.0;
    constexpr double MB = KB * 1024.0;
    constexpr double GB = MB * 1024.0;
    // Units step by 1024 and the decimals shrink as the value grows: 1536 bytes give 1.5 with "
    // KB", and 15728640 bytes give 15 with " MB". Zero bytes give 0.0 KB.
    if (bytes >= GB)
        return NumberFormat::Number(bytes / GB, 1) + QStringLiteral(" GB");
    if (bytes >= 10 * MB)
        return NumberFormat::Number(bytes / MB, 0) + QStringLiteral(" MB");
    if (bytes >= MB)
        return NumberFormat::Number(bytes / MB, 1) + QStringLiteral(" MB");
    if (bytes >= 10 * KB)
        return NumberFormat::Number(bytes / KB, 0) + QStringLiteral(" KB");
    return NumberFormat::Number(bytes / KB, 1) + QStringLiteral(" KB");
}

double TListViewStrings::DirectorySize(const QString &path, bool recurse, const std::function<bool()> &interrupted,
                                       const TExcludeMasks &exclude)
{
    const QFileInfo self(path);
    // A file, or a link to one, counts with its own size. A folder excluded as a source, or a path
    // that does not exist, counts 0.
    if (self.exists() && !self.isDir())
        return static_cast<double>(self.size());
    if (!self.isDir() || exclude.ExcludesSource(path))
        return 0;
    return TreeSize(TExcludeMasks::Trimmed(path), path, recurse, interrupted, exclude);
}

double TListViewStrings::TreeSize(const QString &root, const QString &path, bool recurse,
                                  const std::function<bool()> &interrupted, const TExcludeMasks &exclude)
{
    double total = 0;
    // Relative paths start after the root and its slash, so root "/home/a" turns "/home/a/x" into
    // "x"; root "/" skips only that one slash.
    const qsizetype start = root == u"/" ? 1 : root.size() + 1;
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        if (interrupted && interrupted())
            break;
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (exclude.Excludes(root, entry.filePath().mid(start), entry.isDir()))
            continue;
        if (!entry.isDir())
            total += static_cast<double>(entry.size());
        // Events are processed after each counted entry, which is why SizeStep checks its row
        // again afterwards. Folders whose names start with a dot are matched and counted as
        // entries but are not entered.
        QCoreApplication::processEvents();
        // Links to folders are not followed: they could lead back into the tree.
        if (recurse && entry.isDir() && !entry.isSymLink() && !entry.fileName().startsWith(QLatin1Char('.')))
            total += TreeSize(root, entry.filePath(), true, interrupted, exclude);
    }
    return total;
}
