/*
 * Keeps one flat row per archive in a four-column tree: archive, newest date, file count and
 * place. Fill creates the rows and Update writes their texts. CurrentRow and SelectRow translate
 * between rows and list indices, so callers can index the same archive vector they passed to Fill.
 */
#include "ui/restore/TRestoreArchiveList.h"

#include "engine/restore/TArchiveCatalogue.h"
#include "platform/TDateTime.h"

#include <QHeaderView>

TRestoreArchiveList::TRestoreArchiveList(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ListArchives"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setHeaderLabels(
        {QStringLiteral("Archiv"), QStringLiteral("Datum"), QStringLiteral("Dateien"), QStringLiteral("Ort")});
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    // The minimum width is a sample row measured in the widget's current font, plus 40 pixels. It
    // keeps all four columns readable, and the dialog's splitter starts at this width.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("B0000.zip  00.00.0000 00:00:00  00000  lokal")) +
                    40);
}

void TRestoreArchiveList::Fill(const std::vector<TArchiveInfo> &archives)
{
    clear();
    for (std::size_t i = 0; i < archives.size(); ++i) {
        // Each new item is appended as the last top-level item, so Update finds it at index i. The
        // item pointer itself is not needed.
        auto *item = new QTreeWidgetItem(this);
        Update(static_cast<int>(i), archives[i]);
        (void)item;
    }
}

void TRestoreArchiveList::Update(int row, const TArchiveInfo &archive)
{
    QTreeWidgetItem *item = topLevelItem(row);
    // A row outside the list is ignored rather than created.
    if (!item)
        return;
    item->setText(0, archive.Name);
    // A Newest of zero or less leaves the date cell blank instead of formatting a meaningless
    // timestamp.
    item->setText(1, archive.Newest > 0 ? DateTime::FormatTimestamp(archive.Newest) : QString());
    // A negative file count stands for "not known yet" and shows as "?".
    item->setText(2, archive.Files < 0 ? QStringLiteral("?") : QString::number(archive.Files));
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    const bool missing = !archive.MissingVolumes.isEmpty();
    // Remote places are shown in upper case so they stand out from local ones.
    item->setText(3, archive.IsRemote() ? archive.Place.toUpper() : archive.Place);
    if (missing)
        item->setToolTip(0, QStringLiteral("Es fehlt: %1").arg(archive.MissingVolumes.join(QStringLiteral(", "))));
    // An archive with missing volumes gets its name drawn in the disabled text colour, and the
    // tooltip lists what is missing.
    item->setForeground(0, missing ? palette().brush(QPalette::Disabled, QPalette::Text) : palette().text());
}

int TRestoreArchiveList::CurrentRow() const
{
    return currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
}

void TRestoreArchiveList::SelectRow(int row)
{
    if (QTreeWidgetItem *item = topLevelItem(row))
        setCurrentItem(item);
}
