/*
 * A file list that accepts drops of local files only after SetDropAllowed(true) and passes each
 * local path to OnDropFile. It also sends an unmodified Delete key to OnDeleteKey.
 */
#include "ui/ftp/TFTPFileList.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

namespace {
bool HasLocalFiles(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return false;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            return true;
    return false;
}
} // namespace

TFTPFileList::TFTPFileList(QWidget *parent)
    : QTreeWidget(parent)
{
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

void TFTPFileList::SetDropAllowed(bool allowed)
{
    FDropAllowed = allowed;
}

void TFTPFileList::dragEnterEvent(QDragEnterEvent *event)
{
    if (FDropAllowed && HasLocalFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Move events are checked too; otherwise the drop would be refused while the cursor moves over the
// rows.
void TFTPFileList::dragMoveEvent(QDragMoveEvent *event)
{
    if (FDropAllowed && HasLocalFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFTPFileList::dropEvent(QDropEvent *event)
{
    if (!FDropAllowed || !HasLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    // Non-local URLs in a mixed drop are skipped; each local file gets its own callback, in the
    // drop's order.
    for (const QUrl &url : urls)
        if (url.isLocalFile() && OnDropFile)
            OnDropFile(url.toLocalFile());
}

void TFTPFileList::keyPressEvent(QKeyEvent *event)
{
    // Delete with any modifier falls through to normal tree handling.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && OnDeleteKey) {
        OnDeleteKey();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
