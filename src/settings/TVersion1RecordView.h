#pragma once

#include "settings/TVersion1ImportView.h"

#include <QStringList>
#include <functional>

class TCustomBackupFile;

// The import's view without a window: the source list is kept sorted by path, as the main window's
// list keeps it, and every change goes straight to the record.
class TVersion1RecordView : public TVersion1ImportView
{
public:
    explicit TVersion1RecordView(TCustomBackupFile &record);

    // Answers AskRegistryFile; without it the file is FileName.
    std::function<QString()> OnAskRegistryFile;
    QString FileName;

    QString AskRegistryFile() override;
    void ClearSources() override;
    void AddSource(const QString &path) override;
    void SetBackupQueryChecked(bool checked) override;
    void SetIncludeRecyclerChecked(bool checked) override;

    const QStringList &Sources() const { return FSources; }

protected:
    TCustomBackupFile &FRecord;

private:
    QStringList FSources;
};
