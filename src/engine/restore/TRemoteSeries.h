#pragma once

#include "platform/TDateTime.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

class TCustomBackupFile;

// A file of a set's series on a remote, as its listing shows it.
struct TRemoteArchive
{
    QString Name;
    qint64 Size = 0;
    TDateTime Modified = 0.0; // 0 when the listing gives no date
};

// What restore needs of a remote that keeps a set's series: its listing and a download. One implementation per
// protocol (FTP, and whatever else may keep a series); everything else of restore is written once.
class TRemoteSeries
{
public:
    virtual ~TRemoteSeries() = default;
    // The place as the catalogue names it ("ftp").
    virtual QString Place() const = 0;
    // The files in the set's remote folder (names only, no folders). Throws EQuarvoError when unreachable.
    virtual std::vector<TRemoteArchive> List(const TCustomBackupFile &set) = 0;
    // Fetches one file to localPath. Throws EQuarvoError on failure; localPath may then hold a part.
    virtual void Download(const TCustomBackupFile &set, const QString &name, const QString &localPath) = 0;
    // Called while the remote waits on the network.
    std::function<void()> ProcessMessages = [] {};
};
