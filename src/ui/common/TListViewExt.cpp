/*
 * Accepts drags that carry at least one local path while file dropping is on. On a drop it hands
 * each such path to OnDropFile in turn.
 */
#include "ui/common/TListViewExt.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

TListViewExt::TListViewExt(QWidget *parent)
    : QTreeWidget(parent)
{
    // Dragging items inside the view stays off; only external file drops are taken, through
    // SetDragDropFiles.
    setDragDropMode(QAbstractItemView::NoDragDrop);
}

void TListViewExt::SetDragDropFiles(bool on)
{
    FDragDropFiles = on;
    setAcceptDrops(on);
    // An item view receives drops on its viewport, so the viewport must accept them too.
    viewport()->setAcceptDrops(on);
}

QStringList TListViewExt::DroppedPaths(const QMimeData *data)
{
    QStringList paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        // URLs that are not local, or that map to an empty path, are skipped, so a drop of web
        // links alone is refused.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    return paths;
}

void TListViewExt::dragEnterEvent(QDragEnterEvent *event)
{
    if (FDragDropFiles && !DroppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TListViewExt::dragMoveEvent(QDragMoveEvent *event)
{
    if (FDragDropFiles && !DroppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TListViewExt::dropEvent(QDropEvent *event)
{
    if (!FDragDropFiles) {
        event->ignore();
        return;
    }
    const QStringList paths = DroppedPaths(event->mimeData());
    event->acceptProposedAction();
    for (const QString &path : paths) {
        if (OnDropFile)
            OnDropFile(*this, path);
    }
}
