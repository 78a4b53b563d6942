#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

// The password of a set, typed twice into masked fields so that a typing error cannot go unnoticed.
class TFramePassword : public QWidget
{
    Q_OBJECT
public:
    explicit TFramePassword(QWidget *parent = nullptr);

    // Raised when the user changes either field; not by SetPassword.
    std::function<void()> OnChange;

    void SetPassword(const QString &text);
    // Letter case counts.
    bool PasswordsMatch() const;
    // Throws EQuarvoError "Die Paßwörter müssen identisch sein." when the fields differ.
    void CheckMatch() const;
    // CheckMatch, then the confirmation field's text.
    QString GetPassword() const;

    static QString MismatchText();

    QLabel *Label1;
    QLineEdit *EditPwd1;
    QLabel *Label2;
    QLineEdit *EditPwd2;
};
