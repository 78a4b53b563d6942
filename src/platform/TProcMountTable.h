#pragma once

#include "platform/TMountTable.h"

// The mounts of this process, from /proc/self/mountinfo, with the removable flag of their block device.
class TProcMountTable final : public TMountTable
{
public:
    QList<TMountEntry> Entries() const override;

    // One mountinfo text, without the look into sysfs.
    static QList<TMountEntry> Parse(const QByteArray &mountInfo);
};
