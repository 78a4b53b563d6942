#pragma once

#include <QTreeWidget>

#include <vector>

struct TArchiveInfo;

// The left side of "Wiederherstellen": the set's archives, newest first, with their place marked.
class TRestoreArchiveList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TRestoreArchiveList(QWidget *parent = nullptr);

    void Fill(const std::vector<TArchiveInfo> &archives);
    // Shows what was read of one archive (a remote one once it is fetched).
    void Update(int row, const TArchiveInfo &archive);
    // The row of the chosen archive, or -1.
    int CurrentRow() const;
    void SelectRow(int row);
};
