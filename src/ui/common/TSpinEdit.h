#pragma once

#include <QLineEdit>
#include <QSpinBox>

// A spin field whose typed text is read as it stands: a number beyond the range stays visible until the
// field is left, and a text that is no number counts as the minimum. Values set from code are clamped.
class TSpinEdit : public QSpinBox
{
    Q_OBJECT
public:
    TSpinEdit(int minimum, int maximum, int value, int digits, QWidget *parent = nullptr);

    // The typed text as an integer; the minimum when it is no number.
    int Value() const;
    // The text field, for typing into it.
    QLineEdit *Editor() const { return lineEdit(); }

protected:
    QValidator::State validate(QString &text, int &pos) const override;
    int valueFromText(const QString &text) const override;
};
