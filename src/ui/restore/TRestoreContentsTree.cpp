/*
 * Shows one archive's entries as a checkable folder tree. Fill builds the folders from each
 * entry's path, caching the folder items by path in a hash, and hangs the files under them.
 * Folders are auto-tristate, so checking a folder checks everything below it, and a mix of checked
 * children makes it partial. Each check change is reported as itemSelectionChanged, except while
 * Fill runs. CheckedPaths walks the check states and reports each fully checked branch by its top
 * path only.
 */
#include "ui/restore/TRestoreContentsTree.h"

#include "engine/restore/TArchiveContents.h"
#include "platform/TDateTime.h"

#include <QHash>
#include <QHeaderView>
#include <QLocale>

#include <functional>

namespace {

// Column 0 shows only the last path segment, so the full path is kept under this role for
// CheckedPaths.
constexpr int PathRole = Qt::UserRole;

QString SizeText(qint64 size)
{
    // Sizes are grouped by the default locale, e.g. 1234567 shows as 1,234,567 or 1.234.567.
    return QLocale().toString(size);
}

} // namespace

TRestoreContentsTree::TRestoreContentsTree(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeContents"));
    setUniformRowHeights(true);
    setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Größe"), QStringLiteral("Datum")});
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    connect(this, &QTreeWidget::itemChanged, this, &TRestoreContentsTree::Changed);
}

void TRestoreContentsTree::Fill(const TArchiveContents &contents)
{
    // FUpdating stops Changed from reporting each item's initial check state while the tree is
    // being built.
    FUpdating = true;
    setUpdatesEnabled(false);
    clear();
    QHash<QString, QTreeWidgetItem *> folders;
    // The folder item of a path, made with its parents when missing.
    std::function<QTreeWidgetItem *(const QString &)> folderOf = [&](const QString &path) -> QTreeWidgetItem * {
        // Both an empty path and "/" map to the invisible root, so top-level entries hang directly
        // under it.
        if (path.isEmpty() || path == u"/")
            return invisibleRootItem();
        if (QTreeWidgetItem *found = folders.value(path))
            return found;
        const qsizetype slash = path.lastIndexOf(u'/');
        // Recursion builds missing parents first. For example, "/a/b" splits at index 2, so
        // folderOf("/a") runs and then folderOf("") returns the root.
        QTreeWidgetItem *parent = folderOf(path.left(slash));
        auto *item = new QTreeWidgetItem(parent, {path.mid(slash + 1)});
        item->setData(0, PathRole, path);
        // Auto-tristate lets Qt derive a folder's check state from its children and push a
        // folder's state down to them.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        item->setCheckState(0, Qt::Unchecked);
        folders.insert(path, item);
        return item;
    };
    for (const TArchiveEntry &entry : contents.Entries()) {
        QString path = entry.Path;
        if (entry.IsDirectory()) {
            // Directory entries are assumed to end in one slash. Dropping it gives the same key
            // folderOf uses as a parent path, so "/a/b/" becomes "/a/b".
            path.chop(1);
            folderOf(path);
            continue;
        }
        const qsizetype slash = path.lastIndexOf(u'/');
        // For "/a/f.txt" the slash is at index 2: the parent is "/a" and the shown name is
        // "f.txt".
        auto *item = new QTreeWidgetItem(folderOf(path.left(slash)), {path.mid(slash + 1), SizeText(entry.Size),
                                                                      DateTime::FormatTimestamp(entry.Time())});
        item->setData(0, PathRole, path);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    // Sorting by name applies at every level, so folders and files are mixed alphabetically.
    sortItems(0, Qt::AscendingOrder);
    // The path down to the first files is open, as a file manager shows a folder.
    QTreeWidgetItem *item = invisibleRootItem();
    // The loop descends while a level has exactly one child, expanding each one. It stops at the
    // first level with several entries, or none.
    while (item->childCount() == 1) {
        item = item->child(0);
        item->setExpanded(true);
    }
    setUpdatesEnabled(true);
    FUpdating = false;
}

void TRestoreContentsTree::Changed(QTreeWidgetItem *item, int column)
{
    (void)item;
    (void)column;
    // itemSelectionChanged is reused as a "check state changed" notice, because the dialog is
    // already connected to it to recount what can be restored.
    if (!FUpdating)
        Q_EMIT itemSelectionChanged(); // the window counts what is chosen
}

void TRestoreContentsTree::Collect(QTreeWidgetItem *item, QStringList &paths) const
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        if (!child)
            continue;
        // A fully checked child is reported once and not descended into, so a checked folder
        // stands for its whole subtree. A partial child is searched further, and an unchecked one
        // is skipped.
        if (child->checkState(0) == Qt::Checked)
            paths.append(child->data(0, PathRole).toString());
        else if (child->checkState(0) == Qt::PartiallyChecked)
            Collect(child, paths);
    }
}

QStringList TRestoreContentsTree::CheckedPaths() const
{
    QStringList paths;
    Collect(invisibleRootItem(), paths);
    return paths;
}

bool TRestoreContentsTree::CheckPath(const QString &path)
{
    QTreeWidgetItem *item = invisibleRootItem();
    // SkipEmptyParts ignores leading, trailing and doubled slashes. Each remaining part is matched
    // against the shown names one level at a time, and the first child with that name wins.
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i) {
            if (item->child(i)->text(0) == part)
                next = item->child(i);
        }
        if (!next)
            return false;
        // Every ancestor on the way is expanded so that the checked item becomes visible.
        item->setExpanded(true);
        item = next;
    }
    // An empty path never leaves the root, and the root cannot be checked.
    if (!item || item == invisibleRootItem())
        return false;
    item->setCheckState(0, Qt::Checked);
    setCurrentItem(item);
    scrollToItem(item);
    return true;
}

void TRestoreContentsTree::CheckAll(bool checked)
{
    // Only top-level items are set. Auto-tristate folders pass the state down to everything below
    // them.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (QTreeWidgetItem *item = topLevelItem(i))
            item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}
