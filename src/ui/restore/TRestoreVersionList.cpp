/*
 * Shows file versions as a flat four-column list. Fill keeps its own copy of the versions and tags
 * each row with its index into that copy. CurrentVersion uses that tag to hand back the matching
 * entry.
 */
#include "ui/restore/TRestoreVersionList.h"

#include <QHeaderView>
#include <QLocale>

TRestoreVersionList::TRestoreVersionList(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ListVersions"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setTextElideMode(Qt::ElideMiddle); // the file's name at the end of a long path stays readable
    setHeaderLabels(
        {QStringLiteral("Datei"), QStringLiteral("Datum"), QStringLiteral("Größe"), QStringLiteral("Archive")});
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column)
        header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
}

void TRestoreVersionList::Fill(const std::vector<TFileVersion> &versions)
{
    // The copy keeps the pointers returned by CurrentVersion valid until the next Fill replaces
    // it.
    FVersions = versions;
    clear();
    for (std::size_t i = 0; i < FVersions.size(); ++i) {
        const TFileVersion &version = FVersions[i];
        auto *item =
            new QTreeWidgetItem(this, {version.Path, DateTime::FormatTimestamp(version.Time),
                                       QLocale().toString(version.Size), version.Archives.join(QStringLiteral(", "))});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // The row's index into FVersions. Lookup goes through this tag rather than through the
        // row's position in the tree.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setToolTip(0, version.Path);
    }
}

const TFileVersion *TRestoreVersionList::CurrentVersion() const
{
    if (!currentItem())
        return nullptr;
    // Returns a pointer into FVersions, not a copy; the row's tag must lie inside the vector
    // filled by the last Fill.
    return &FVersions[static_cast<std::size_t>(currentItem()->data(0, Qt::UserRole).toInt())];
}
