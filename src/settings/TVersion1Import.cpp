#include "settings/TVersion1Import.h"

#include "platform/TUserPrompts.h"
#include "settings/TCustomBackupFile.h"
#include "settings/TRegistryExport.h"
#include "settings/TRegistrySave.h"
#include "settings/TVersion1ImportView.h"

#include <algorithm>

namespace {

constexpr int MaxSources = 10000;

} // namespace

QString TVersion1Import::KeyPath()
{
    return QStringLiteral("Software\\Quarvo\\Quarvo Backup\\1.2");
}

QString TVersion1Import::FileFilter()
{
    return QStringLiteral("Registrierungsdateien (*.reg)|*.reg|Alle Dateien (*.*)|*.*");
}

QString TVersion1Import::WarningText()
{
    return QStringLiteral("Alle bisherigen Einstellungen werden überschrieben!");
}

TVersion1Import::TVersion1Import(TCustomBackupFile &record, TUserPrompts &prompts, TVersion1ImportView &view)
    : FRecord(record)
    , FPrompts(prompts)
    , FView(view)
{}

bool TVersion1Import::Execute(TRegistrySave &registry)
{
    if (FPrompts.Show({TPromptKind::Warning, WarningText(), pbOK | pbCancel, 0, pbCancel}) != pbOK)
        return false;

    const QString fileName = FView.AskRegistryFile();
    if (fileName.isEmpty())
        return false;
    // A file that is no registry export at all must not empty the set as a missing key would.
    QString error;
    if (TRegistryExport probe; !probe.LoadFromFile(fileName, &error)) {
        FPrompts.Error(error);
        return false;
    }
    registry.SetFileName(fileName);

    FView.ClearSources();
    // A damaged count must not append empty items for hours.
    const int count = std::min(registry.ReadInteger(QStringLiteral("SetCNT"), 0), MaxSources);
    for (int i = 0; i < count; ++i)
        FView.AddSource(registry.ReadString(QStringLiteral("Set%1").arg(i)));
    // Without a single entry nothing above wrote the emptied list, and the set would go on backing up the
    // sources that the window no longer shows.
    if (count <= 0)
        FRecord.SetSourceList({});

    FRecord.SetDestDir(registry.ReadString(QStringLiteral("DESTDIR")));
    FRecord.SetTempDir(registry.ReadString(QStringLiteral("TempDIR")));
    FRecord.SetSubDirs(registry.ReadBool(QStringLiteral("SubDirs")));

    // Bytes the registry does not supply keep the set's current schedule.
    QByteArray interval = FRecord.Interval().ToBytes();
    registry.ReadBinary(QStringLiteral("INTERVAL"), interval, TInterval::Size);
    FRecord.SetInterval(TInterval::FromBytes(interval, FRecord.Interval()));

    FRecord.SetCompression(registry.ReadInteger(QStringLiteral("Compression"), 0));
    FView.RefreshAutostart();
    FView.SetBackupQueryChecked(registry.ReadBool(QStringLiteral("BackupQuery")));
    FView.SetIncludeRecyclerChecked(registry.ReadBool(QStringLiteral("IncludeRecycler")));
    FView.UpdateControls();
    return true;
}
