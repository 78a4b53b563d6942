#pragma once

#include <QTreeWidget>
#include <functional>

// The remote file list of the FTP file manager: a report view that takes files dropped from the desktop while
// dropping is allowed, and reports the Delete key.
class TFTPFileList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TFTPFileList(QWidget *parent = nullptr);

    void SetDropAllowed(bool allowed);
    bool DropAllowed() const { return FDropAllowed; }

    // One call per dropped local file.
    std::function<void(const QString &path)> OnDropFile;
    // The Delete key without Shift, Ctrl or Alt.
    std::function<void()> OnDeleteKey;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool FDropAllowed = false;
};
