/*
 * Keeps the tip, picture, menu and last balloon in fields even while no tray icon exists, so they
 * can be read back and are applied once the icon is created. The QSystemTrayIcon is made in
 * AddTrayIcon and deleted in RemoveTrayIcon or the destructor. Its activated and messageClicked
 * signals reach Activated and BalloonClicked.
 */
#include "ui/main/TNotificationIcon.h"

#include <QMenu>

TNotificationIcon::TNotificationIcon(QObject *parent)
    : QObject(parent)
{}

TNotificationIcon::~TNotificationIcon()
{
    RemoveTrayIcon();
}

bool TNotificationIcon::TrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TNotificationIcon::AddTrayIcon(const QIcon &icon, const QString &tip)
{
    FTip = tip.left(MaxTip);
    FPicture = icon;
    // When an icon already exists, the new tip and picture are only stored here; SetTrayTip is
    // what applies them to it.
    if (FIcon != nullptr || !IsAvailable())
        return;
    FIcon = new QSystemTrayIcon(icon, this);
    FIcon->setToolTip(FTip);
    // A menu set before the icon existed is attached now.
    if (FMenu != nullptr)
        FIcon->setContextMenu(FMenu);
    connect(FIcon, &QSystemTrayIcon::activated, this, &TNotificationIcon::Activated);
    connect(FIcon, &QSystemTrayIcon::messageClicked, this, &TNotificationIcon::BalloonClicked);
    FIcon->show();
}

void TNotificationIcon::RemoveTrayIcon()
{
    if (FIcon == nullptr)
        return;
    FIcon->hide();
    delete FIcon;
    FIcon = nullptr;
}

void TNotificationIcon::SetTrayTip(const QString &text, const QIcon &icon)
{
    FTip = text.left(MaxTip);
    FPicture = icon;
    if (FIcon == nullptr)
        return;
    FIcon->setToolTip(FTip);
    FIcon->setIcon(icon);
}

void TNotificationIcon::ShowTrayBalloon(int kind, int timeoutMs, const QString &title, const QString &text,
                                        std::function<void()> onClick)
{
    // The balloon is recorded even when it cannot be shown, and a negative timeout is stored as 0.
    FLastBalloon = {kind, std::max(0, timeoutMs), title.left(MaxBalloonTitle), text.left(MaxBalloonText)};
    FBalloonClick = std::move(onClick);
    if (FIcon == nullptr || !QSystemTrayIcon::supportsMessages())
        return;
    QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Information;
    // Any kind other than 2 or 3 shows the information icon.
    if (kind == 2)
        icon = QSystemTrayIcon::Warning;
    else if (kind == 3)
        icon = QSystemTrayIcon::Critical;
    QString shown = FLastBalloon.Text;
    // Carriage returns become line feeds before the text is shown; the stored text keeps them.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FIcon->showMessage(FLastBalloon.Title, shown, icon, FLastBalloon.Timeout);
}

void TNotificationIcon::BalloonClicked()
{
    // The handler may show a balloon of its own, which replaces this one's.
    const std::function<void()> click = FBalloonClick;
    if (click)
        click();
}

void TNotificationIcon::SetMenu(QMenu *menu)
{
    FMenu = menu;
    if (FIcon != nullptr)
        FIcon->setContextMenu(menu);
}

void TNotificationIcon::Activated(QSystemTrayIcon::ActivationReason reason)
{
    // The right button is the context menu's; balloon clicks and single clicks mean nothing here.
    if (reason == QSystemTrayIcon::DoubleClick && OnDoubleClick)
        OnDoubleClick();
}
