#include "engine/TBackupRun.h"

#include "engine/TBackupLog.h"

TBackupRun::TBackupRun(TRunView &view, TUserPrompts &prompts)
    : FView(view)
    , FPrompts(prompts)
    , FLog(std::make_unique<TBackupLog>())
    , FBackup(std::make_unique<TBackup>(&prompts))
{}

TBackupRun::~TBackupRun() = default;
