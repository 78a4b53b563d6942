#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn rather than shipped: the status window's row icons
// (index = message kind - 1), the application icon and the icon shown in the tray while a backup runs.
namespace TProgramIcons {

constexpr int StatusIconCount = 12;
QPixmap StatusIcon(int index);
QIcon ApplicationIcon();
QIcon RunIcon();

// Tool bar pictures, by action name (empty for an unknown name).
QIcon ActionIcon(const QString &actionName);

} // namespace TProgramIcons
