/*
 * A group box with two options that maps AES-256 to 1 and the classic method to 0, starting on
 * classic.
 */
#include "ui/dialogs/TEncryptionChoice.h"

#include <QRadioButton>
#include <QVBoxLayout>

TEncryptionChoice::TEncryptionChoice(QWidget *parent)
    : QGroupBox(QStringLiteral("Verschlüsselungsverfahren"), parent)
{
    RadioAes = new QRadioButton(QStringLiteral("&AES-256 (empfohlen, lesbar mit 7-Zip)"), this);
    RadioClassic = new QRadioButton(QStringLiteral("&klassisch (lesbar mit jedem ZIP-Programm)"), this);
    RadioClassic->setChecked(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioAes);
    layout->addWidget(RadioClassic);
}

void TEncryptionChoice::SetMethod(int method)
{
    (method == 1 ? RadioAes : RadioClassic)->setChecked(true);
}

int TEncryptionChoice::Method() const
{
    return RadioAes->isChecked() ? 1 : 0;
}
