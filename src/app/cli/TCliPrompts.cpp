#include "app/cli/TCliPrompts.h"

#include <QTextStream>

TCliPrompts::TCliPrompts(QTextStream &err, bool yes)
    : FErr(err)
    , FYes(yes)
{}

TPromptResult TCliPrompts::Show(const TPrompt &prompt)
{
    TPromptResult result = prompt.SafeAnswer;
    if (FYes && (prompt.Buttons & pbYes))
        result = pbYes;
    else if (FYes && (prompt.Buttons & pbOK))
        result = pbOK;

    static const char16_t *const captions[] = {u"Informationen", u"Bestätigen", u"Warnung", u"Fehler"};
    FErr << QString::fromUtf16(captions[static_cast<int>(prompt.Kind)]) << u": " << prompt.Text << Qt::endl;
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
