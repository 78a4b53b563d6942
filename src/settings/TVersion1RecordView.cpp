/*
 * Stands in for the import window: the registry file comes from OnAskRegistryFile or FileName, and
 * each added source is sorted in before the whole list is written to the record.
 */
#include "settings/TVersion1RecordView.h"

#include "settings/TCustomBackupFile.h"

#include <algorithm>

TVersion1RecordView::TVersion1RecordView(TCustomBackupFile &record)
    : FRecord(record)
{}

QString TVersion1RecordView::AskRegistryFile()
{
    return OnAskRegistryFile ? OnAskRegistryFile() : FileName;
}

void TVersion1RecordView::ClearSources()
{
    FSources.clear();
}

void TVersion1RecordView::AddSource(const QString &path)
{
    // upper_bound with a case-insensitive order puts "b" between "A" and "C", and a path equal to
    // one already there goes after it.
    const auto at = std::upper_bound(FSources.begin(), FSources.end(), path, [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    FSources.insert(at, path);
    FRecord.SetSourceList(FSources);
}

void TVersion1RecordView::SetBackupQueryChecked(bool checked)
{
    if (FRecord.BackupQuery() != checked)
        FRecord.SetBackupQuery(checked);
}

void TVersion1RecordView::SetIncludeRecyclerChecked(bool checked)
{
    if (FRecord.IncludeRecycler() != checked)
        FRecord.SetIncludeRecycler(checked);
}
