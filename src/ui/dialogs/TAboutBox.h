#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;
class TUserPrompts;

// "Info über Quarvo Backup": name and version of the program.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    // FileVersion is the program's file version; an empty one leaves the version label empty.
    explicit TAboutBox(const QString &fileVersion, QWidget *parent = nullptr);

    // ActionWWWInfo: opens the product page in the default browser. Opener replaces
    // QDesktopServices::openUrl; on failure the user is told "Internetverbindung ist nicht korrekt eingerichtet".
    static bool OpenProductPage(TUserPrompts &prompts, const std::function<bool(const QUrl &)> &opener = {});
    static QUrl ProductPage();

    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *LabelVersion;
    QPushButton *OKButton;
};
