#pragma once

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QPushButton;
class TUserPrompts;

// The encryption part of the FTP settings: whether TLS is used, and the server certificate the user chose to trust
// (its fingerprint), which can be forgotten here.
class TFTPTlsBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit TFTPTlsBox(TUserPrompts &prompts, QWidget *parent = nullptr);

    void SetState(bool useTLS, const QString &pinned);
    bool UseTLS() const;
    // The fingerprint as stored (hex), or empty.
    QString Pinned() const { return FPinned; }
    void SetPinned(const QString &fingerprint);
    // Asks, then forgets the pinned certificate.
    void ForgetClick();

    QCheckBox *CheckBoxTLS;
    QLabel *LabelFingerprint;
    QPushButton *ButtonForget;

private:
    TUserPrompts &FPrompts;
    QString FPinned;
};
