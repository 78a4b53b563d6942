/*
 * Two masked password fields with labels, stacked in one column. GetPassword returns the text only
 * when both fields are equal; otherwise CheckMatch throws.
 */
#include "ui/dialogs/TFramePassword.h"

#include "platform/EQuarvoError.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFramePassword::TFramePassword(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FramePassword"));
    Label1 = new QLabel(QStringLiteral("Paßwort eingeben:"), this);
    EditPwd1 = new QLineEdit(this);
    Label2 = new QLabel(QStringLiteral("Paßwort bestätigen:"), this);
    EditPwd2 = new QLineEdit(this);
    Label1->setBuddy(EditPwd1);
    Label2->setBuddy(EditPwd2);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    for (QLineEdit *edit : {EditPwd1, EditPwd2}) {
        edit->setEchoMode(QLineEdit::Password);
        // Every character shows as "*", whatever the style would draw.
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        edit->setMinimumWidth(220);
        // textEdited fires only for user input, so SetPassword fills the fields without raising
        // OnChange.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (OnChange)
                OnChange();
        });
    }
    column->addWidget(Label1);
    column->addWidget(EditPwd1);
    column->addSpacing(8);
    column->addWidget(Label2);
    column->addWidget(EditPwd2);
}

QString TFramePassword::MismatchText()
{
    return QStringLiteral("Die Paßwörter müssen identisch sein.");
}

void TFramePassword::SetPassword(const QString &text)
{
    EditPwd1->setText(text);
    EditPwd2->setText(text);
}

bool TFramePassword::PasswordsMatch() const
{
    // Plain QString equality, compared character by character; two empty fields count as a match.
    return EditPwd1->text() == EditPwd2->text();
}

void TFramePassword::CheckMatch() const
{
    if (!PasswordsMatch())
        throw EQuarvoError(MismatchText());
}

QString TFramePassword::GetPassword() const
{
    CheckMatch();
    // After CheckMatch the two fields are equal, so the confirmation field holds the same text as
    // the first.
    return EditPwd2->text();
}
