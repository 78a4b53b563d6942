#pragma once

#include "platform/TMountTable.h"

namespace QuarvoTest {

// Mounts given as data.
class TListMountTable final : public TMountTable
{
public:
    QList<TMountEntry> Mounts;

    QList<TMountEntry> Entries() const override { return Mounts; }
};

} // namespace QuarvoTest
