/*
 * Reports every prompt on standard error with its caption and leaves the choice to
 * UnattendedAnswer with the --yes flag; for a confirmation the chosen answer is printed too, and
 * any result other than Yes, No or Cancel is printed as OK.
 */
#include "app/cli/TCliPrompts.h"

#include <QTextStream>

TCliPrompts::TCliPrompts(QTextStream &err, bool yes)
    : FErr(err)
    , FYes(yes)
{}

TPromptResult TCliPrompts::Show(const TPrompt &prompt)
{
    const TPromptResult result = UnattendedAnswer(prompt, FYes);
    FErr << PromptCaption(prompt.Kind) << u": " << prompt.Text << Qt::endl;
    if (prompt.Kind == TPromptKind::Confirmation) {
        const char16_t *answer = u"OK";
        if (result == pbYes)
            answer = u"Ja";
        else if (result == pbNo)
            answer = u"Nein";
        else if (result == pbCancel)
            answer = u"Abbrechen";
        FErr << u"  Antwort: " << QString::fromUtf16(answer) << Qt::endl;
    }
    return result;
}
