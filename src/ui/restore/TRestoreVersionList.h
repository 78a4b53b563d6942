#pragma once

#include "engine/restore/TFileVersions.h"

#include <QTreeWidget>

#include <vector>

// Found files across all archives of the set, one row per version (newest first within a file), naming the
// archives that hold it.
class TRestoreVersionList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TRestoreVersionList(QWidget *parent = nullptr);

    void Fill(const std::vector<TFileVersion> &versions);
    // The version of the current row, or nullptr.
    const TFileVersion *CurrentVersion() const;

private:
    std::vector<TFileVersion> FVersions;
};
