#pragma once

#include <QString>

// The four kinds of message box, with the captions "Informationen", "Bestätigen", "Warnung" and "Fehler".
enum class TPromptKind { Information, Confirmation, Warning, Error };

// Buttons, combinable. Help shows the help topic and keeps the box open; it is never a result.
enum TPromptButton : unsigned {
    pbOK = 1,
    pbCancel = 2,
    pbYes = 4,
    pbNo = 8,
    pbHelp = 16,
};

// The answer: the button pressed (pbOK, pbCancel, pbYes or pbNo).
using TPromptResult = TPromptButton;

struct TPrompt
{
    TPromptKind Kind = TPromptKind::Information;
    QString Text;
    unsigned Buttons = pbOK;
    int HelpTopic = 0;
    // The answer that risks nothing (no overwrite, nothing deleted, nothing started).
    // Used by front ends that cannot ask, such as the console program without --yes.
    TPromptResult SafeAnswer = pbOK;
    // The button Enter presses; 0 leaves it to the box (its first button). A question whose Yes starts something
    // that cannot be undone makes No the default, so that a reflex Enter risks nothing.
    unsigned DefaultButton = 0;
};

// The caption of a message of that kind.
inline QString PromptCaption(TPromptKind kind)
{
    switch (kind) {
    case TPromptKind::Information:
        return QStringLiteral("Informationen");
    case TPromptKind::Confirmation:
        return QStringLiteral("Bestätigen");
    case TPromptKind::Warning:
        return QStringLiteral("Warnung");
    case TPromptKind::Error:
        break;
    }
    return QStringLiteral("Fehler");
}

// The answer where nobody can be asked: the safe one, unless the user allowed everything beforehand (then Yes,
// or OK where there is no Yes).
inline TPromptResult UnattendedAnswer(const TPrompt &prompt, bool yesToAll)
{
    if (yesToAll && (prompt.Buttons & pbYes))
        return pbYes;
    if (yesToAll && (prompt.Buttons & pbOK))
        return pbOK;
    return prompt.SafeAnswer;
}

// How the core asks or tells the user. The GUI shows message boxes, the console program prints and
// takes the safe answer, tests script the answers and record the texts.
class TUserPrompts
{
public:
    virtual ~TUserPrompts() = default;
    virtual TPromptResult Show(const TPrompt &prompt) = 0;

    void Information(const QString &text, int helpTopic = 0)
    {
        Show({TPromptKind::Information, text, pbOK, helpTopic, pbOK});
    }
    void Warning(const QString &text, int helpTopic = 0) { Show({TPromptKind::Warning, text, pbOK, helpTopic, pbOK}); }
    void Error(const QString &text, int helpTopic = 0) { Show({TPromptKind::Error, text, pbOK, helpTopic, pbOK}); }
    // A yes/no question; the safe answer is No.
    bool Confirm(const QString &text, int helpTopic = 0)
    {
        return Show({TPromptKind::Confirmation, text, pbYes | pbNo, helpTopic, pbNo}) == pbYes;
    }
};

// Asks nobody: every question gets its safe answer, every message goes nowhere.
class TSilentPrompts final : public TUserPrompts
{
public:
    TPromptResult Show(const TPrompt &prompt) override { return prompt.SafeAnswer; }
};
