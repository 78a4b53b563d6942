#include "engine/TBackup.h"

#include "engine/zip/TZipMaster.h"

TBackup::TBackup(TUserPrompts *prompts)
    : FZipMaster(std::make_unique<TZipMaster>())
    , FPrompts(prompts)
{}

TBackup::~TBackup() = default;
