/*
 * Implements the "FTP-Download" window. After each listing it rebuilds the rows from the client's
 * Entries, and it drives connect, browse, download, upload and delete through the borrowed
 * TFTPClient, logging each step in the status window. Every server operation runs inside a
 * TBusyFrame, which counts nesting in FBusy and disables the controls until it ends; handlers
 * return at once while FBusy is positive. A close asked for during an operation only sets
 * FCloseRequested and aborts the transfer. Loops check that flag, and the frame's destructor posts
 * the close once FBusy is back to zero. ExecuteForSet connects one set's settings and
 * certificate-pin callback to the client for a single modal run.
 */
#include "ui/ftp/TFTPDownloadDlg.h"

#include "ftp/FTPSettings.h"
#include "ftp/TFTPCertificatePin.h"
#include "ftp/TFTPClient.h"
#include "platform/EQuarvoError.h"
#include "platform/NumberFormat.h"
#include "platform/TDateTime.h"
#include "platform/TUserPrompts.h"
#include "settings/TCustomBackupFile.h"
#include "ui/common/TGermanUi.h"
#include "ui/ftp/TFTPFileList.h"
#include "ui/ftp/TFTPStatusDlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Item data role on the name column that marks a row as a directory; AddRow sets it and
// IsDirectoryRow reads it.
constexpr int RoleDirectory = Qt::UserRole + 1;

// A zero timestamp means the listing gave no date, so the cell stays empty. The time is appended
// only when it is not exactly midnight, so a date-only listing shows no "00:00:00".
QString DateText(TDateTime modified)
{
    if (modified == 0.0)
        return {};
    const QDateTime when = DateTime::ToQDateTime(modified);
    const QLocale locale = TGermanUi::Locale();
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() != QTime(0, 0)) {
        // The long time format without the zone name, which a listing does not carry.
        QString format = locale.timeFormat(QLocale::LongFormat);
        // Removing every 't' drops the zone-name field from the locale's pattern; trimmed() then
        // removes the space it leaves behind.
        format.remove(QLatin1Char('t'));
        text += QLatin1Char(' ') + locale.toString(when.time(), format.trimmed());
    }
    return text;
}

// Letters A to Z folded, nothing else, so that the order does not depend on the locale.
int CompareNames(const QString &a, const QString &b)
{
    // Only ASCII a–z is raised by 32, so other characters keep their code values. Example: "abc"
    // vs "ABD" compares 'C' with 'D' and gives -1. "a_b" vs "ab" compares '_' (0x5F) with 'B'
    // (0x42), so "ab" sorts first. When one name is a prefix of the other, the shorter one sorts
    // first, e.g. "AB" before "ab1".
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QIcon ArchiveIcon()
{
    // Prefers the theme's package icon. Otherwise it draws on the platform file icon, or on a
    // plain white 16×16 square when that gives no pixmap.
    QIcon themed = QIcon::fromTheme(QStringLiteral("package-x-generic"));
    if (!themed.isNull())
        return themed;
    // A file icon with a band across, drawn here so the list looks the same without an icon theme.
    QPixmap pixmap = QFileIconProvider().icon(QFileIconProvider::File).pixmap(16, 16);
    if (pixmap.isNull()) {
        pixmap = QPixmap(16, 16);
        pixmap.fill(Qt::white);
    }
    QPainter painter(&pixmap);
    // A horizontal band across the middle, crossed by a narrow vertical bar.
    painter.fillRect(QRect(3, 6, 10, 4), QColor(0xc0, 0x8a, 0x1e));
    painter.fillRect(QRect(7, 2, 2, 12), QColor(0x60, 0x60, 0x60));
    return QIcon(pixmap);
}

} // namespace

// Every operation that talks to the server runs inside one: hourglass, status window shown, every control but
// "Abbrechen" disabled; afterwards focus, cursor and controls come back, also after a failure.
class TFTPDownloadDlg::TBusyFrame
{
public:
    // Only direct children that are enabled at this moment are disabled and remembered, so the
    // destructor re-enables exactly those and leaves controls that were already off alone. The
    // actions are switched off separately because they are not child widgets and the list's
    // context menu shows them.
    explicit TBusyFrame(TFTPDownloadDlg &dlg)
        : FDlg(dlg)
    {
        // FBusy counts nested frames; UpdateButtons and every handler consult it, so it is raised
        // before anything else happens.
        ++FDlg.FBusy;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FDlg.FStatus.ShowStatus();
        for (QWidget *w : FDlg.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w != FDlg.ButtonCancel && w->isEnabled()) {
                w->setEnabled(false);
                FDisabled << w;
            }
        FDlg.ActionDownload->setEnabled(false);
        FDlg.ActionUpload->setEnabled(false);
        FDlg.ActionDelete->setEnabled(false);
    }
    // Runs on every exit from the guarded scope, including an exception, so the cursor override
    // and the disabled controls are always undone. FBusy drops first so that the UpdateButtons
    // call below sets the action states instead of returning early.
    ~TBusyFrame()
    {
        --FDlg.FBusy;
        FDlg.activateWindow();
        QApplication::restoreOverrideCursor();
        for (QWidget *w : std::as_const(FDisabled))
            w->setEnabled(true);
        FDlg.UpdateButtons();
        // The close is queued so that it runs after the calls below have unwound; by then
        // closeEvent sees FBusy at zero and really closes.
        if (FDlg.FBusy == 0 && FDlg.FCloseRequested)
            QMetaObject::invokeMethod(&FDlg, &QWidget::close, Qt::QueuedConnection);
    }
    TBusyFrame(const TBusyFrame &) = delete;
    TBusyFrame &operator=(const TBusyFrame &) = delete;

private:
    TFTPDownloadDlg &FDlg;
    QList<QWidget *> FDisabled;
};

TFTPDownloadDlg::TFTPDownloadDlg(TUserPrompts &prompts, TFTPStatusDlg &status, QWidget *parent)
    : QDialog(parent)
    , FPrompts(prompts)
    , FStatus(status)
{
    setWindowTitle(QStringLiteral("FTP-Download"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    LabelDirectory = new QLabel(this);
    LabelDirectory->setObjectName(QStringLiteral("LabelDirectory"));
    // Plain text keeps a server-supplied name from being read as markup.
    LabelDirectory->setTextFormat(Qt::PlainText); // a directory name from the server
    LabelDirectory->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ListViewExt1 = new TFTPFileList(this);
    ListViewExt1->setObjectName(QStringLiteral("ListViewExt1"));
    ListViewExt1->setRootIsDecorated(false);
    ListViewExt1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewExt1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewExt1->setUniformRowHeights(true);
    ListViewExt1->setAllColumnsShowFocus(true);
    ListViewExt1->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Größe"), QStringLiteral("Datum"),
                                   QStringLiteral("Owner"), QStringLiteral("Group"), QStringLiteral("Attr")});
    const int widths[] = {220, 80, 120, 55, 55, 90};
    for (int i = 0; i < 6; ++i)
        ListViewExt1->setColumnWidth(i, widths[i]);
    ListViewExt1->headerItem()->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
    ListViewExt1->header()->setSectionsClickable(true);
    // Header clicks go to SortBy, which reorders the rows itself, so no sort indicator is shown.
    ListViewExt1->header()->setSortIndicatorShown(false);
    ListViewExt1->header()->setStretchLastSection(true);

    ActionDownload = new QAction(QStringLiteral("&Download..."), this);
    ActionUpload = new QAction(QStringLiteral("&Upload..."), this);
    ActionDelete = new QAction(QStringLiteral("L&öschen..."), this);
    ListViewExt1->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListViewExt1->addActions({ActionDownload, ActionUpload, ActionDelete});

    ButtonDownload = new QPushButton(ActionDownload->text(), this);
    ButtonUpload = new QPushButton(ActionUpload->text(), this);
    ButtonDelete = new QPushButton(ActionDelete->text(), this);
    ButtonConnect = new QPushButton(QStringLiteral("&Verbinden"), this);
    ButtonClose = new QPushButton(QStringLiteral("Schließen"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    ButtonHelp = new QPushButton(QStringLiteral("&Hilfe"), this);
    // Only "Verbinden" is the default button, so Enter connects. The others never become default
    // when they take focus.
    for (QPushButton *button : {ButtonDownload, ButtonUpload, ButtonDelete, ButtonClose, ButtonCancel, ButtonHelp})
        button->setAutoDefault(false);
    ButtonConnect->setDefault(true);

    auto *side = new QVBoxLayout;
    side->addWidget(ButtonDownload);
    side->addWidget(ButtonUpload);
    side->addWidget(ButtonDelete);
    side->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(ListViewExt1, 1);
    middle->addLayout(side);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ButtonConnect);
    bottom->addStretch(1);
    bottom->addWidget(ButtonClose);
    bottom->addWidget(ButtonCancel);
    bottom->addWidget(ButtonHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelDirectory);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(760, 400);

    connect(ActionDownload, &QAction::triggered, this, &TFTPDownloadDlg::ActionDownloadExecute);
    connect(ActionUpload, &QAction::triggered, this, &TFTPDownloadDlg::ActionUploadExecute);
    connect(ActionDelete, &QAction::triggered, this, &TFTPDownloadDlg::ActionDeleteExecute);
    // The buttons fire the actions, so the buttons and the context menu share one handler per
    // command.
    connect(ButtonDownload, &QPushButton::clicked, ActionDownload, &QAction::trigger);
    connect(ButtonUpload, &QPushButton::clicked, ActionUpload, &QAction::trigger);
    connect(ButtonDelete, &QPushButton::clicked, ActionDelete, &QAction::trigger);
    connect(ButtonConnect, &QPushButton::clicked, this, &TFTPDownloadDlg::ButtonConnectClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFTPDownloadDlg::Cancel);
    connect(ButtonHelp, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(HelpTopic);
    });
    connect(ListViewExt1, &QTreeWidget::itemSelectionChanged, this, &TFTPDownloadDlg::UpdateButtons);
    connect(ListViewExt1, &QTreeWidget::itemClicked, this, &TFTPDownloadDlg::UpdateButtons);
    connect(ListViewExt1, &QTreeWidget::itemDoubleClicked, this, &TFTPDownloadDlg::OpenFocusedRow);
    connect(ListViewExt1->header(), &QHeaderView::sectionClicked, this, &TFTPDownloadDlg::SortBy);
    // The list reports dropped local files and the Delete key through these callbacks.
    ListViewExt1->OnDropFile = [this](const QString &path) { UploadDroppedFile(path); };
    ListViewExt1->OnDeleteKey = [this] { ActionDeleteExecute(); };

    // Starts with Download, Upload and Delete disabled and drops refused, since no client is
    // connected yet.
    UpdateButtons();
}

// The status window outlives this dialog, so a cancel callback that captures this is cleared, but
// only if this dialog installed it.
TFTPDownloadDlg::~TFTPDownloadDlg()
{
    if (FRouted)
        FStatus.OnCancel = nullptr;
}

void TFTPDownloadDlg::SetClient(TFTPClient &client)
{
    FClient = &client;
    FStatus.AttachClient(&client);
}

bool TFTPDownloadDlg::IsConnected() const
{
    // A missing client counts as disconnected.
    return FClient && FClient->IsConnected();
}

// Searches the client's last listing linearly by exact name; the first match wins for duplicate
// names. The pointer points into the client's entries and is valid only until the next listing.
const TFTPListEntry *TFTPDownloadDlg::FindEntry(const QString &name) const
{
    if (!FClient)
        return nullptr;
    for (const TFTPListEntry &entry : FClient->Entries())
        if (entry.Name == name)
            return &entry;
    return nullptr;
}

bool TFTPDownloadDlg::IsDirectoryRow(const QTreeWidgetItem *item) const
{
    return item && item->data(ColName, RoleDirectory).toBool();
}

QList<QTreeWidgetItem *> TFTPDownloadDlg::SelectedRows() const
{
    // Collects top-level rows in display order, not in the order they were selected.
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < ListViewExt1->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *item = ListViewExt1->topLevelItem(i); item->isSelected())
            rows << item;
    return rows;
}

// The connect caption and the title are updated even while busy. Download and Delete depend only
// on the first selected row being a file, so a selection that starts with a file enables them even
// if directories follow.
void TFTPDownloadDlg::UpdateButtons()
{
    const bool connected = IsConnected();
    ButtonConnect->setText(connected ? QStringLiteral("&Trennen") : QStringLiteral("&Verbinden"));
    setWindowTitle(connected && FClient->Encrypted() ? QStringLiteral("FTP-Download (verschlüsselt mit TLS)")
                                                     : QStringLiteral("FTP-Download"));
    if (FBusy > 0)
        return; // the busy frame restores the rest when the operation ends
    ActionUpload->setEnabled(connected);
    ListViewExt1->SetDropAllowed(connected);
    const QList<QTreeWidgetItem *> rows = SelectedRows();
    const bool fileFirst = !rows.isEmpty() && !IsDirectoryRow(rows.first());
    ActionDownload->setEnabled(fileFirst);
    ActionDelete->setEnabled(fileFirst);
    ButtonDownload->setEnabled(ActionDownload->isEnabled());
    ButtonUpload->setEnabled(ActionUpload->isEnabled());
    ButtonDelete->setEnabled(ActionDelete->isEnabled());
}

QString TFTPDownloadDlg::SizeText(qint64 size)
{
    // Anything below 1024 bytes, including 0 and negative values, shows "1 KB". Otherwise the size
    // is rounded to whole kilobytes: 1536 bytes gives 1.5, which shows as "2 KB"; 1535 gives about
    // 1.499, which shows as "1 KB".
    if (size < 1024)
        return QStringLiteral("1 KB");
    const double kb = std::round(static_cast<double>(size) / 1024.0);
    if (!std::isfinite(kb))
        return QStringLiteral("? KB");
    return NumberFormat::Number(kb, 0) + QStringLiteral(" KB");
}

bool TFTPDownloadDlg::IsPlainFileName(const QString &name)
{
    // Rejects empty, ".", "..", any slash or backslash, and NUL, so that target + name cannot
    // leave the chosen folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

void TFTPDownloadDlg::AddRow(const TFTPListEntry &entry)
{
    // The icons are built once and shared by every row.
    static const QIcon folderIcon = QFileIconProvider().icon(QFileIconProvider::Folder);
    static const QIcon fileIcon = QFileIconProvider().icon(QFileIconProvider::File);
    static const QIcon archiveIcon = ArchiveIcon();

    const bool directory = entry.ItemType == TFTPItemType::ditDirectory;
    auto *item = new QTreeWidgetItem;
    item->setText(ColName, entry.Name);
    item->setData(ColName, RoleDirectory, directory);
    if (directory)
        item->setIcon(ColName, folderIcon);
    else if (entry.Name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        item->setIcon(ColName, archiveIcon);
    else
        item->setIcon(ColName, fileIcon);
    // Only plain files get a size; directories and other item types leave the column blank.
    if (entry.ItemType == TFTPItemType::ditFile)
        item->setText(ColSize, SizeText(entry.Size));
    item->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(ColDate, DateText(entry.Modified));
    item->setText(ColOwner, entry.Owner);
    item->setText(ColGroup, entry.Group);
    // Permissions show as three space-separated groups, and only when at least one group is
    // present.
    if (!entry.OwnerPermissions.isEmpty() || !entry.GroupPermissions.isEmpty() || !entry.OtherPermissions.isEmpty())
        item->setText(ColAttr, entry.OwnerPermissions + QLatin1Char(' ') + entry.GroupPermissions + QLatin1Char(' ') +
                                   entry.OtherPermissions);
    ListViewExt1->addTopLevelItem(item);
}

// Changes directory only when FDirectory is set and differs from the server's current one, then
// rebuilds the rows from Entries. "." and symbolic links are skipped; ".." stays as a row, so
// opening it moves up. Client errors propagate, and every caller catches them.
void TFTPDownloadDlg::RefreshListing()
{
    ListViewExt1->clear();
    if (!FClient)
        return;
    const QString current = FClient->CurrentDirectory();
    if (!FDirectory.isEmpty() && FDirectory != current) {
        FStatus.AddLine(QStringLiteral("Change Directory to ") + FDirectory);
        FClient->ChangeDirectory(FDirectory);
    }
    FStatus.AddLine(QStringLiteral("Get Contents of ") + FDirectory);
    QStringList lines;
    FClient->ListDirectory(lines);
    for (const TFTPListEntry &entry : FClient->Entries()) {
        if (entry.Name == QLatin1String(".") || entry.ItemType == TFTPItemType::ditSymbolicLink)
            continue;
        AddRow(entry);
    }
    SortBy(ColName);
    if (IsConnected()) {
        // Remember where the server is, so that a relative directory is not entered again on the next refresh.
        const QString now = FClient->CurrentDirectory();
        LabelDirectory->setText(now);
        FDirectory = now;
    } else {
        LabelDirectory->clear();
    }
}

// Takes every row out, stable-sorts them and puts them back, so rows that compare equal keep their
// earlier order; a click on Attr does nothing. Directories always come first and, since two
// directories compare equal, they keep the order they already had.
void TFTPDownloadDlg::SortBy(int column)
{
    if (column == ColAttr)
        return;
    QList<QTreeWidgetItem *> rows;
    while (ListViewExt1->topLevelItemCount() > 0)
        rows << ListViewExt1->takeTopLevelItem(0);
    auto less = [this, column](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        const bool dirA = IsDirectoryRow(a);
        const bool dirB = IsDirectoryRow(b);
        if (dirA || dirB)
            return dirA && !dirB;
        switch (column) {
        case ColSize:
        case ColDate: {
            const TFTPListEntry *ea = FindEntry(a->text(ColName));
            const TFTPListEntry *eb = FindEntry(b->text(ColName));
            // Rows whose name is no longer in the listing compare as equal and stay where they
            // are.
            if (!ea || !eb)
                return false;
            return column == ColSize ? ea->Size < eb->Size : ea->Modified < eb->Modified;
        }
        case ColOwner:
        case ColGroup:
            // Owner and group use QString's case-sensitive code-unit order, unlike the name
            // column.
            return a->text(column) < b->text(column);
        default:
            return CompareNames(a->text(ColName), b->text(ColName)) < 0;
        }
    };
    std::stable_sort(rows.begin(), rows.end(), less);
    ListViewExt1->addTopLevelItems(rows);
}

// When connected, this aborts any transfer and disconnects without a busy frame. Otherwise it
// connects, sends a NOOP and lists the directory inside one. The status window's cancel button is
// routed to Cancel, and FRouted records that so the destructor and CloseWindow can unhook it.
// Errors go only to the status log.
void TFTPDownloadDlg::ButtonConnectClick()
{
    if (!FClient || FBusy > 0)
        return;
    if (IsConnected()) {
        FClient->AbortTransfer();
        FClient->Disconnect();
        ListViewExt1->clear();
        LabelDirectory->clear();
        UpdateButtons();
        return;
    }
    TBusyFrame busy(*this);
    FStatus.OnCancel = [this] { Cancel(); };
    FRouted = true;
    try {
        FClient->Connect();
        FClient->SendNoop();
        RefreshListing();
    } catch (const EQuarvoError &e) {
        FStatus.AddLine(e.Message());
    }
}

void TFTPDownloadDlg::OpenFocusedRow()
{
    QTreeWidgetItem *item = ListViewExt1->currentItem();
    if (!item || !FClient || FBusy > 0)
        return;
    // A double-click on a file downloads the selected rows, not just the row under the cursor.
    if (!IsDirectoryRow(item)) {
        ActionDownloadExecute();
        return;
    }
    TBusyFrame busy(*this);
    try {
        // Builds an absolute path with exactly one slash, e.g. "/pub" + "docs" gives "/pub/docs",
        // and "/" + "docs" gives "/docs".
        QString directory = FClient->CurrentDirectory();
        if (!directory.endsWith(QLatin1Char('/')))
            directory += QLatin1Char('/');
        FDirectory = directory + item->text(ColName);
        RefreshListing();
    } catch (const EQuarvoError &e) {
        FStatus.AddLine(e.Message());
    }
}

// The folder is chosen before the busy frame, so the window is not disabled while the user picks.
// An injected SelectFolder replaces QFileDialog, and nullopt or an empty string means cancel.
void TFTPDownloadDlg::ActionDownloadExecute()
{
    if (!FClient || FBusy > 0 || SelectedRows().isEmpty())
        return;
    const QString title = QStringLiteral("Zielverzeichnis zum Download auswählen:");
    std::optional<QString> folder;
    if (SelectFolder)
        folder = SelectFolder(this, title);
    else if (const QString chosen = QFileDialog::getExistingDirectory(this, title); !chosen.isEmpty())
        folder = chosen;
    if (!folder || folder->isEmpty())
        return;
    QString target = *folder;
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');

    TBusyFrame busy(*this);
    QStringList names;
    for (const QTreeWidgetItem *row : SelectedRows())
        names << row->text(ColName);
    try {
        // If binary mode cannot be set, that is only logged and the downloads are still attempted.
        FClient->SetTransferType(ftBinary);
    } catch (const EQuarvoError &e) {
        FStatus.AddLine(e.Message());
    }
    for (const QString &name : std::as_const(names)) {
        // Stops as soon as the connection is gone or a close was requested; the remaining names
        // are skipped.
        if (!IsConnected() || FCloseRequested)
            break;
        // A name from the server goes into our folder only as a plain file name, never as a path.
        if (!IsPlainFileName(name)) {
            FStatus.AddLine(
                QStringLiteral("Der Name \"%1\" ist kein gültiger Dateiname und wird nicht heruntergeladen.")
                    .arg(name));
            continue;
        }
        const TFTPListEntry *entry = FindEntry(name);
        // The size comes from the listing, or 0 when the name is no longer there, and sets the
        // progress range for this file.
        const qint64 size = entry ? entry->Size : 0;
        FStatus.AddLine(QStringLiteral("Download %1 %2 bytes").arg(name).arg(size));
        FStatus.SetProgressRange(static_cast<double>(size));
        const QString local = target + name;
        // An existing local file is overwritten only after confirmation; a refusal skips just that
        // file.
        if (QFileInfo::exists(local) &&
            !FPrompts.Confirm(QStringLiteral("Die Datei ") + QDir::toNativeSeparators(local) +
                              QStringLiteral(" existiert bereits. Soll sie überschrieben werden?")))
            continue;
        try {
            FClient->Download(name, local);
        } catch (const EQuarvoError &e) {
            FStatus.AddLine(e.Message());
        }
    }
    // Clears the progress range once the loop ends, whether it finished or stopped early.
    FStatus.SetProgressRange(0);
}

// Used after uploads and deletes. A listing failure clears the rows and shows an error box instead
// of propagating out of the caller's busy frame.
void TFTPDownloadDlg::RefreshAfterChange()
{
    try {
        RefreshListing();
    } catch (const EQuarvoError &e) {
        ListViewExt1->clear();
        FPrompts.Error(e.Message());
    }
}

void TFTPDownloadDlg::ActionUploadExecute()
{
    if (!IsConnected() || FBusy > 0)
        return;
    // The injected SelectFiles gets this pipe-separated filter, while QFileDialog gets its own
    // Qt-style filter.
    const QString filter = QStringLiteral("Alle Dateien (*.*)|*.*");
    QStringList files;
    if (SelectFiles)
        files = SelectFiles(this, filter);
    else
        files = QFileDialog::getOpenFileNames(this, QString(), QString(), QStringLiteral("Alle Dateien (*)"));
    if (files.isEmpty())
        return;

    TBusyFrame busy(*this);
    try {
        FClient->SetTransferType(ftBinary);
    } catch (const EQuarvoError &e) {
        FStatus.AddLine(e.Message());
    }
    // Each file is uploaded under its base name only. A failure is logged and the loop continues;
    // the listing is refreshed once at the end, even after an early stop.
    for (const QString &file : std::as_const(files)) {
        if (FCloseRequested)
            break;
        FStatus.AddLine(QStringLiteral("Upload %1").arg(QDir::toNativeSeparators(file)));
        try {
            FClient->Upload(file, QFileInfo(file).fileName());
        } catch (const EQuarvoError &e) {
            FStatus.AddLine(e.Message());
        }
    }
    RefreshAfterChange();
}

void TFTPDownloadDlg::UploadDroppedFile(const QString &path)
{
    if (!IsConnected() || FBusy > 0)
        return;
    // The error box appears only after the inner block, when the busy frame has already restored
    // the cursor and controls. Unlike the menu upload, a failed transfer-type change skips the
    // upload.
    QString failure;
    {
        TBusyFrame busy(*this);
        try {
            FClient->SetTransferType(ftBinary);
            FClient->Upload(path, QFileInfo(path).fileName());
        } catch (const EQuarvoError &e) {
            failure = e.Message();
        }
        RefreshAfterChange();
    }
    if (!failure.isEmpty())
        FPrompts.Error(failure);
}

void TFTPDownloadDlg::ActionDeleteExecute()
{
    if (!IsConnected() || FBusy > 0 || SelectedRows().isEmpty())
        return;
    // Asks once for the whole selection; each selected name, whatever its row type, is then passed
    // to DeleteRemoteFile and logged.
    if (!FPrompts.Confirm(QStringLiteral("Sollen die markierten Dateien wirklich gelöscht werden?")))
        return;
    TBusyFrame busy(*this);
    QStringList names;
    for (const QTreeWidgetItem *row : SelectedRows())
        names << row->text(ColName);
    for (const QString &name : std::as_const(names)) {
        if (FCloseRequested)
            break;
        FStatus.AddLine(QStringLiteral("Delete %1").arg(name));
        try {
            FClient->DeleteRemoteFile(name);
        } catch (const EQuarvoError &e) {
            FStatus.AddLine(e.Message());
        }
    }
    RefreshAfterChange();
}

void TFTPDownloadDlg::Cancel()
{
    // Aborting is the only effect on the client; the connection stays open.
    if (IsConnected())
        FClient->AbortTransfer();
    UpdateButtons();
}

void TFTPDownloadDlg::reject()
{
    // Esc and "Abbrechen" abort the transfer; the window stays open.
    Cancel();
}

// Leaves the client disconnected, closes the status window, and unhooks the cancel callback only
// if this dialog installed it.
void TFTPDownloadDlg::CloseWindow()
{
    if (IsConnected()) {
        FClient->AbortTransfer();
        FClient->Disconnect();
    }
    FStatus.CloseStatus();
    if (FRouted) {
        FStatus.OnCancel = nullptr;
        FRouted = false;
    }
}

void TFTPDownloadDlg::closeEvent(QCloseEvent *event)
{
    if (FBusy > 0) {
        // A client call is still waiting further down the stack; end it and close once it has returned.
        FCloseRequested = true;
        if (IsConnected())
            FClient->AbortTransfer();
        event->ignore();
        return;
    }
    // Every real close, whether from "Schließen", the title bar or the close queued by TBusyFrame,
    // ends the modal run with Accepted.
    CloseWindow();
    event->accept();
    done(QDialog::Accepted);
}

void TFTPDownloadDlg::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Buttons are recomputed whenever the window becomes active again, for instance after a
    // message box or the status window had focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        UpdateButtons();
}

void TFTPDownloadDlg::ExecuteForSet(QWidget *parent, TCustomBackupFile &set, TFTPClient &client, TUserPrompts &prompts,
                                    TFTPStatusDlg &status, const std::function<void(TFTPDownloadDlg &)> &prepare,
                                    const std::function<int(TFTPDownloadDlg &)> &exec)
{
    TFTPDownloadDlg dialog(prompts, status, parent);
    ApplyFTPSettings(set, client);
    // The callback captures the set by reference, so it is cleared once the modal run returns.
    client.CertificatePin().OnPinned = [&set](const QString &fingerprint) { set.SetFTPTLSFingerprint(fingerprint); };
    dialog.SetDirectory(set.FTPDirectory());
    dialog.SetClient(client);
    if (prepare)
        prepare(dialog);
    // The injected exec replaces dialog.exec(); its return value is not used.
    if (exec)
        exec(dialog);
    else
        dialog.exec();
    client.CertificatePin().OnPinned = nullptr;
}
