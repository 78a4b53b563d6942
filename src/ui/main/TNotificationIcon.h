#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

class QMenu;

// The program's icon in the notification area: tip, picture, balloons and the two menus. Where the desktop
// has no notification area, the icon does not exist and balloons go nowhere.
class TNotificationIcon final : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxTip = 127;
    static constexpr int MaxBalloonTitle = 63;
    static constexpr int MaxBalloonText = 255;

    explicit TNotificationIcon(QObject *parent = nullptr);
    ~TNotificationIcon() override;

    // Whether icons can be shown at all; tests may pretend either way.
    static bool TrayAvailable();
    std::function<bool()> IsAvailable = &TNotificationIcon::TrayAvailable;

    void AddTrayIcon(const QIcon &icon, const QString &tip);
    void RemoveTrayIcon();
    bool Registered() const { return FIcon != nullptr; }

    void SetTrayTip(const QString &text, const QIcon &icon);
    QString Tip() const { return FTip; }
    QIcon Icon() const { return FPicture; }
    // Kind 1 information, 2 warning, 3 error. OnClick runs when the user clicks this balloon; a later balloon
    // replaces it.
    void ShowTrayBalloon(int kind, int timeoutMs, const QString &title, const QString &text,
                         std::function<void()> onClick = {});
    // What a click on the last balloon does.
    void BalloonClicked();

    // The menu the right button opens.
    void SetMenu(QMenu *menu);
    QMenu *Menu() const { return FMenu; }

    std::function<void()> OnDoubleClick;

    // What the last balloon said, for those who cannot look at the screen.
    struct TBalloon
    {
        int Kind = 0;
        int Timeout = 0;
        QString Title;
        QString Text;
    };
    TBalloon LastBalloon() const { return FLastBalloon; }

private:
    void Activated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon *FIcon = nullptr;
    QMenu *FMenu = nullptr;
    QString FTip;
    QIcon FPicture;
    TBalloon FLastBalloon;
    std::function<void()> FBalloonClick;
};
