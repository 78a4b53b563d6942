/*
 * Shows the TLS part of the FTP settings: a check box, a label describing the pinned server
 * certificate, and a button to forget it. SetState and SetPinned store the fingerprint in
 * TFTPCertificatePin's normalised form and keep the label and the button in step with it.
 * ForgetClick asks through TUserPrompts before clearing the fingerprint. The box only holds this
 * state; callers read it back through UseTLS and Pinned.
 */
#include "ui/ftp/TFTPTlsBox.h"

#include "ftp/TFTPCertificatePin.h"
#include "platform/TUserPrompts.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// FPrompts is a reference, so the prompts object must outlive the box.
TFTPTlsBox::TFTPTlsBox(TUserPrompts &prompts, QWidget *parent)
    : QGroupBox(QStringLiteral("Verschlüsselung"), parent)
    , FPrompts(prompts)
{
    CheckBoxTLS = new QCheckBox(QStringLiteral("Verschlüsselung (T&LS) verwenden"), this);
    LabelFingerprint = new QLabel(this);
    LabelFingerprint->setWordWrap(true);
    LabelFingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ButtonForget = new QPushButton(QStringLiteral("Zertifikat &vergessen"), this);
    ButtonForget->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CheckBoxTLS);
    layout->addWidget(LabelFingerprint);
    layout->addWidget(ButtonForget, 0, Qt::AlignLeft);
    connect(ButtonForget, &QPushButton::clicked, this, &TFTPTlsBox::ForgetClick);
    // The box starts with no pin: the label describes system trust and Forget is disabled.
    SetPinned(QString());
}

void TFTPTlsBox::SetState(bool useTLS, const QString &pinned)
{
    CheckBoxTLS->setChecked(useTLS);
    SetPinned(pinned);
}

bool TFTPTlsBox::UseTLS() const
{
    return CheckBoxTLS->isChecked();
}

void TFTPTlsBox::SetPinned(const QString &fingerprint)
{
    // The fingerprint is normalised first, so the empty check and Pinned() both see the stored
    // form. Text that normalises to empty counts as no pin.
    FPinned = TFTPCertificatePin::Normalized(fingerprint);
    if (FPinned.isEmpty()) {
        LabelFingerprint->setText(QStringLiteral("Kein eigenes Serverzertifikat gespeichert: vertraut wird, was das "
                                                 "System für den Servernamen bestätigt."));
    } else {
        LabelFingerprint->setText(QStringLiteral("Vertrautes Serverzertifikat (SHA-256-Fingerabdruck):\n%1")
                                      .arg(TFTPCertificatePin::Readable(FPinned)));
    }
    // Forget is enabled exactly when a fingerprint is pinned.
    ButtonForget->setEnabled(!FPinned.isEmpty());
}

void TFTPTlsBox::ForgetClick()
{
    // This covers a direct call with nothing pinned; the button is already disabled in that case.
    if (FPinned.isEmpty())
        return;
    if (!FPrompts.Confirm(QStringLiteral("Soll das gespeicherte Serverzertifikat mit dem Fingerabdruck\n%1\nvergessen "
                                         "werden? Bei der nächsten Verbindung werden Sie erneut gefragt, ob Sie dem "
                                         "Zertifikat des Servers vertrauen.")
                              .arg(TFTPCertificatePin::Readable(FPinned))))
        return;
    // Going through SetPinned makes the label and the button follow.
    SetPinned(QString());
}
