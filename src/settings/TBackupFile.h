#pragma once

#include "settings/TCustomBackupFile.h"

// The record the program creates.
class TBackupFile final : public TCustomBackupFile
{
public:
    using TCustomBackupFile::TCustomBackupFile;
};
