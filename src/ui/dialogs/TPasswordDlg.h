#pragma once

#include <QDialog>
#include <functional>

class QPushButton;
class TCustomBackupFile;
class TEncryptionChoice;
class TFramePassword;
class TUserPrompts;

// "Paßwort-Dialog": the password frame with OK and Abbrechen. OK closes only when both fields agree.
class TPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TPasswordDlg(TUserPrompts &prompts, QWidget *parent = nullptr);

    void SetPassword(const QString &text);
    // Throws EQuarvoError when the fields differ.
    QString GetPassword() const;
    void OKBtnClick();

    static QString MismatchText();

    // ActionPassword: shows the set's password and encryption method; with OK the set takes the new ones.
    // Exec shows the dialog modally (QDialog::exec without it). True when stored.
    static bool ExecuteForSet(QWidget *parent, TCustomBackupFile &record, TUserPrompts &prompts,
                              const std::function<int(TPasswordDlg &)> &exec = {});

    TFramePassword *FramePassword1;
    TEncryptionChoice *Encryption;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TUserPrompts &FPrompts;
};
