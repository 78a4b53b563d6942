#pragma once

#include <QGroupBox>

class QRadioButton;

// The choice of how a set's archives are encrypted (the set's ZipEncryption): AES-256 or the traditional ZIP
// encryption. Only meaningful with a password; the caller enables it accordingly.
class TEncryptionChoice : public QGroupBox
{
    Q_OBJECT
public:
    explicit TEncryptionChoice(QWidget *parent = nullptr);

    // 0 traditional, 1 AES-256 (the values of ZipEncryption).
    void SetMethod(int method);
    int Method() const;

    QRadioButton *RadioAes;
    QRadioButton *RadioClassic;
};
