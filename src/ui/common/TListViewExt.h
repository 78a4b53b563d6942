#pragma once

#include <QTreeWidget>
#include <functional>

// A list view that takes files and folders dropped from a file manager (text/uri-list) and reports each
// dropped path once, in the order the drop delivers them.
class TListViewExt final : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TListViewExt(QWidget *parent = nullptr);

    bool DragDropFiles() const { return FDragDropFiles; }
    void SetDragDropFiles(bool on);

    using TDropFileEvent = std::function<void(TListViewExt &sender, const QString &fileName)>;
    TDropFileEvent OnDropFile;

    // The paths a drop carries: local files and folders only.
    static QStringList DroppedPaths(const QMimeData *data);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool FDragDropFiles = false;
};
