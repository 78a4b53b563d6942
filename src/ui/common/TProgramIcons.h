#pragma once

#include "schedule/TSetHealth.h"

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn rather than shipped: the status window's row icons
// (index = message kind - 1), the application icon and the icon shown in the tray while a backup runs.
namespace TProgramIcons {

constexpr int StatusIconCount = 12;
QPixmap StatusIcon(int index);
QIcon ApplicationIcon();
QIcon RunIcon();
// The application icon with a small error sign (failed, overdue) or warning sign (warnings, never backed up) over
// it; the plain icon when all is well.
QIcon ApplicationIcon(TSetState worst);
// The state of one set: error, late, warning, done or not judged.
QIcon HealthIcon(TSetState state);

// Tool bar pictures, by action name (empty for an unknown name).
QIcon ActionIcon(const QString &actionName);

} // namespace TProgramIcons
