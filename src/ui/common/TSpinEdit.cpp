/*
 * Implements a spin box whose validator accepts any text up to the digit limit. Range checks are
 * left to the correction when the field is left, and text that is no number is read as the
 * minimum.
 */
#include "ui/common/TSpinEdit.h"

#include <QLineEdit>

TSpinEdit::TSpinEdit(int minimum, int maximum, int value, int digits, QWidget *parent)
    : QSpinBox(parent)
{
    setRange(minimum, maximum);
    setValue(value);
    // The same length is the only thing validate checks. For example, with 3 digits, "abc" passes
    // but a fourth character is refused.
    lineEdit()->setMaxLength(digits);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int TSpinEdit::Value() const
{
    bool ok = false;
    const int value = cleanText().toInt(&ok);
    return ok ? value : minimum();
}

QValidator::State TSpinEdit::validate(QString &text, int &pos) const
{
    Q_UNUSED(pos);
    return text.size() <= lineEdit()->maxLength() ? QValidator::Acceptable : QValidator::Invalid;
}

int TSpinEdit::valueFromText(const QString &text) const
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : minimum();
}
