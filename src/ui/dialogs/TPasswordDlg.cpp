/*
 * Builds a fixed-size dialog around a password frame and an encryption choice. ExecuteForSet fills
 * it from a set's Password and ZipEncryption and writes the entries back only when the dialog is
 * accepted. The OK button accepts only after PasswordsMatch; otherwise it shows an error prompt
 * and leaves the dialog open.
 */
#include "ui/dialogs/TPasswordDlg.h"

#include "platform/TUserPrompts.h"
#include "settings/TCustomBackupFile.h"
#include "ui/dialogs/TEncryptionChoice.h"
#include "ui/dialogs/TFramePassword.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPasswordDlg::TPasswordDlg(TUserPrompts &prompts, QWidget *parent)
    : QDialog(parent)
    , FPrompts(prompts)
{
    setWindowTitle(QStringLiteral("Paßwort-Dialog"));
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    FramePassword1 = new TFramePassword(panel);
    Encryption = new TEncryptionChoice(panel);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(FramePassword1);
    panelLayout->addWidget(Encryption);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto *main = new QVBoxLayout(this);
    main->addWidget(panel);
    main->addLayout(buttons);
    // The dialog takes the size hint of its layout and cannot be resized by the user.
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKBtn, &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QString TPasswordDlg::MismatchText()
{
    return QStringLiteral("Die Passwörter müssen identisch sein.");
}

void TPasswordDlg::SetPassword(const QString &text)
{
    FramePassword1->SetPassword(text);
}

QString TPasswordDlg::GetPassword() const
{
    return FramePassword1->GetPassword();
}

void TPasswordDlg::OKBtnClick()
{
    // On a mismatch the dialog stays open with the entries unchanged, so the user can correct
    // them.
    if (!FramePassword1->PasswordsMatch()) {
        FPrompts.Error(MismatchText());
        return;
    }
    accept();
}

void TPasswordDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set after the base class has shown the dialog, so typing starts in the first
    // password field each time the dialog opens.
    FramePassword1->EditPwd1->setFocus();
}

bool TPasswordDlg::ExecuteForSet(QWidget *parent, TCustomBackupFile &record, TUserPrompts &prompts,
                                 const std::function<int(TPasswordDlg &)> &exec)
{
    TPasswordDlg dialog(prompts, parent);
    dialog.SetPassword(record.Password());
    dialog.Encryption->SetMethod(record.ZipEncryption());
    // A runner supplied by the caller replaces QDialog::exec. Any result other than Accepted
    // leaves the record untouched.
    const int result = exec ? exec(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    // The password and the encryption method are both written only on acceptance.
    record.SetPassword(dialog.GetPassword());
    record.SetZipEncryption(dialog.Encryption->Method());
    return true;
}
