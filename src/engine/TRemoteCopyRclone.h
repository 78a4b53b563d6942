#pragma once

#include "engine/TRcloneProcess.h"
#include "engine/TRemoteCopy.h"
#include "platform/TDateTime.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <functional>

// The remote copy over rclone, for any storage the user has set up with "rclone config" (object storage, WebDAV,
// SFTP, cloud drives). The series lives in the set's remote folder under the same names and rotation as on an FTP
// server. The upload goes to the final name followed by ".part" and is moved to the final name only once it is
// complete, so a broken transfer never counts as an archive. A failed leg keeps the working file.
class TRemoteCopyRclone final : public TRemoteCopy
{
public:
    void TestConnection(TCustomBackupFile &set, TRunView &view) override;
    QString Upload(TCustomBackupFile &set, TRunView &view, const QString &workingFile) override;
    void Cancel() override { FProcess.Cancel(); }

    // An empty program means "rclone" on the PATH.
    void SetProgram(const QString &program) { FProcess.SetProgram(program); }
    // Asked once a run when the configuration is encrypted; the answer is kept in memory for that run only. An
    // empty answer gives up.
    std::function<QString(const QString &configFile)> AskConfigPassword;

    // The remotes named in the configuration, each with its colon, as "rclone listremotes" prints them.
    QStringList ListRemotes(const QString &configFile);
    // Names of the files directly in the folder; throws EQuarvoError when it cannot be listed.
    QStringList ListFiles(const QString &configFile, const QString &remoteFolder);
    // The same with each file's size and time; an unknown remote is named as such.
    struct TListedFile
    {
        qint64 Size = 0;
        TDateTime Modified = 0.0; // 0 when rclone gives no readable time
    };
    QMap<QString, TListedFile> ListFolder(const QString &configFile, const QString &remoteFolder);
    // The local copy of one file of the folder; throws EQuarvoError on failure.
    void Download(const QString &configFile, const QString &remoteFolder, const QString &name,
                  const QString &localFile);

    // "remote:folder" and "name" give "remote:folder/name", "remote:" gives "remote:name".
    static QString RemotePath(const QString &folder, const QString &name);

private:
    TRcloneProcess::TResult Run(const QStringList &arguments);
    void RunOrThrow(const QStringList &arguments, const QString &what);
    void Prepare(const TCustomBackupFile &set, TRunView &view);
    void RequireRemote(const QString &remoteFolder);
    void Transfer(const QString &workingFile, const QString &folder, const QString &remoteName, TRunView &view);

    TRcloneProcess FProcess;
    QString FConfigFile;
};
