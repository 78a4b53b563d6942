/*
 * Turns one prompt into a modal message box and back into the answer pressed. Show sets the
 * caption, icon and text, and adds only the buttons asked for. It ties Escape and Enter to the
 * prompt's safe and default answers, then waits. OnHelp is called while the box stays open.
 */
#include "ui/common/TMessageBoxPrompts.h"

#include <QMessageBox>
#include <QPushButton>

TMessageBoxPrompts::TMessageBoxPrompts(QWidget *parent)
    : FParent(parent)
{}

QString TMessageBoxPrompts::Caption(TPromptKind kind)
{
    return PromptCaption(kind);
}

TPromptResult TMessageBoxPrompts::Show(const TPrompt &prompt)
{
    QMessageBox box(FParent);
    box.setWindowTitle(Caption(prompt.Kind));
    // Messages carry file names and servers' replies; none of them may be read as markup.
    box.setTextFormat(Qt::PlainText);
    // Line breaks in the program's texts are carriage returns.
    QString text = prompt.Text;
    // Pairs go first, so "a\r\nb" becomes "a\nb"; replacing single carriage returns alone would
    // give "a\n\nb", an empty line between.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    switch (prompt.Kind) {
    case TPromptKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TPromptKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case TPromptKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TPromptKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }

    struct TButton
    {
        TPromptButton Id;
        const char16_t *Text;
        QMessageBox::ButtonRole Role;
    };
    const TButton buttons[] = {
        {pbOK, u"OK", QMessageBox::AcceptRole},     {pbYes, u"&Ja", QMessageBox::YesRole},
        {pbNo, u"&Nein", QMessageBox::NoRole},      {pbCancel, u"Abbrechen", QMessageBox::RejectRole},
        {pbHelp, u"&Hilfe", QMessageBox::HelpRole},
    };
    QPushButton *helpButton = nullptr;
    QList<QPair<QPushButton *, TPromptButton>> answers;
    // Buttons are added in this table's order, and only those whose bit is set in prompt.Buttons.
    for (const TButton &b : buttons) {
        if (!(prompt.Buttons & b.Id))
            continue;
        QPushButton *button = box.addButton(QString::fromUtf16(b.Text), b.Role);
        if (b.Id == pbHelp)
            helpButton = button;
        else
            answers.append({button, b.Id});
        if (b.Id == prompt.SafeAnswer)
            box.setEscapeButton(button);
        if (b.Id == prompt.DefaultButton)
            box.setDefaultButton(button);
    }
    if (helpButton) {
        // The help button must not close the box.
        helpButton->disconnect();
        // The lambda holds prompt by reference, which holds only because exec below returns before
        // Show does.
        QObject::connect(helpButton, &QPushButton::clicked, &box, [this, &prompt] {
            if (OnHelp)
                OnHelp(prompt.HelpTopic);
        });
    }
    box.exec();
    for (const auto &answer : answers) {
        if (box.clickedButton() == answer.first)
            return answer.second;
    }
    // Closing the box without one of the listed answers, by Escape or by the window's close
    // button, yields the safe answer.
    return prompt.SafeAnswer;
}
