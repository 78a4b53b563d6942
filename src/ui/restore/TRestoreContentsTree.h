#pragma once

#include <QStringList>
#include <QTreeWidget>

class TArchiveContents;

// The right side of "Wiederherstellen": the chosen archive's folders and files with size and date, each with a
// check box; a checked folder takes everything below it.
class TRestoreContentsTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TRestoreContentsTree(QWidget *parent = nullptr);

    void Fill(const TArchiveContents &contents);
    // The original paths checked: a folder checked whole stands for its tree.
    QStringList CheckedPaths() const;
    // Checks one file (and shows it); false when the archive has no such path.
    bool CheckPath(const QString &path);
    void CheckAll(bool checked);

private:
    void Collect(QTreeWidgetItem *item, QStringList &paths) const;
    void Changed(QTreeWidgetItem *item, int column);
    bool FUpdating = false;
};
